/*
 * Gives the program its two output streams, the width for help text and a printable form of
 * foreign text. Each stream is made on first use and then shared by all callers.
 */
#include "console.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const ushort kLastC0 = 0x1F;
const ushort kDelete = 0x7F;
const ushort kLastC1 = 0x9F;
const int kNarrowestHelp = 80;
const int kWidestHelp = 100;

int terminalWidth()
{
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    if (ok && columns > 0) {
        return columns;
    }
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return kNarrowestHelp;
}

bool isControl(QChar character)
{
    const ushort code = character.unicode();
    return code <= kLastC0 || (code >= kDelete && code <= kLastC1);
}

QTextStream *openStream(FILE *file)
{
    auto *stream = new QTextStream(file);
    // Set before anything is written, so that the output does not depend on the locale's encoding.
    stream->setCodec("UTF-8");
    return stream;
}

} // namespace

// Never deleted: written to until the process ends.
QTextStream &Console::out()
{
    static QTextStream *stream = openStream(stdout);
    return *stream;
}

QTextStream &Console::err()
{
    static QTextStream *stream = openStream(stderr);
    return *stream;
}

bool Console::errorIsTerminal()
{
    return isatty(fileno(stderr)) == 1;
}

int Console::helpWidth()
{
    // COLUMNS=200 gives 100, COLUMNS=40 gives 80.
    return std::clamp(terminalWidth(), kNarrowestHelp, kWidestHelp);
}

QString Console::visible(const QString &text)
{
    // Text without control characters is returned as it is; only other text is rebuilt.
    if (std::none_of(text.cbegin(), text.cend(), isControl)) {
        return text;
    }
    QString shown;
    shown.reserve(text.size() + 8);
    for (QChar character : text) {
        if (isControl(character)) {
            // Two hexadecimal digits are enough, as isControl accepts nothing above 0x9F: an
            // escape character becomes \x1b.
            shown += QStringLiteral("\\x%1").arg(character.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            shown += character;
        }
    }
    return shown;
}
