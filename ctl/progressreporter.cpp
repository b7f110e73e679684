/*
 * Counts finished modules and shows the count on standard error, in a form chosen once at
 * construction. On a terminal one line is redrawn in place; otherwise each module adds a line of
 * its own, fit for a log.
 */
#include "progressreporter.h"

#include "console.h"

namespace {
const int kBarWidth = 30;
const char kClearLine[] = "\r\033[K";
} // namespace

ProgressReporter::ProgressReporter(int total) : total(total), terminal(Console::errorIsTerminal()) {}

void ProgressReporter::succeeded(const QString &text)
{
    ++done;
    if (terminal) {
        drawBar();
        return;
    }
    Console::err() << QStringLiteral("[%1/%2] ").arg(done).arg(total) << text << '\n';
    Console::err().flush();
}

void ProgressReporter::failed(const QString &text)
{
    ++done;
    if (terminal) {
        // Wipes the bar so that the message takes its line, which then stays; the bar is drawn
        // again below it.
        Console::err() << kClearLine;
    }
    Console::err() << QStringLiteral("[%1/%2] ").arg(done).arg(total) << text << '\n';
    if (terminal) {
        drawBar();
    }
    Console::err().flush();
}

void ProgressReporter::drawBar()
{
    // Whole-number division rounds down: 7 of 20 fills 210 / 20 = 10 places. A total of 0 shows a
    // full bar instead of dividing by zero.
    const int filled = total > 0 ? done * kBarWidth / total : kBarWidth;
    Console::err() << kClearLine << '[' << QString(filled, QLatin1Char('#'))
                   << QString(kBarWidth - filled, QLatin1Char(' '))
                   << QStringLiteral("] %1/%2").arg(done).arg(total);
    Console::err().flush();
}

void ProgressReporter::finish()
{
    if (terminal && total > 0) {
        Console::err() << '\n';
        Console::err().flush();
    }
}
