#include "console.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

const ushort kLastC0 = 0x1F;
const ushort kDelete = 0x7F;
const ushort kLastC1 = 0x9F;

bool isControl(QChar character)
{
    const ushort code = character.unicode();
    return code <= kLastC0 || (code >= kDelete && code <= kLastC1);
}

QTextStream *openStream(FILE *file)
{
    auto *stream = new QTextStream(file);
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

QString Console::visible(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), isControl)) {
        return text;
    }
    QString shown;
    shown.reserve(text.size() + 8);
    for (QChar character : text) {
        if (isControl(character)) {
            shown += QStringLiteral("\\x%1").arg(character.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            shown += character;
        }
    }
    return shown;
}
