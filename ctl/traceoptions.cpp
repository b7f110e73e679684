/*
 * Takes the trace options out of a command line and keeps what they ask for. take() walks the
 * arguments once, stores its findings in standardError and path, and passes the others on in their
 * order. filePcapng() reads the format off the path, so it has a meaning only after take().
 */
#include "traceoptions.h"

#include "textwrap.h"

namespace {
const char kTraceOption[] = "--trace";
const char kTraceFileOption[] = "--trace-file";
const char kPcapngSuffix[] = ".pcapng";
// Where the descriptions start in the overview.
const int kDescriptionColumn = 21;
} // namespace

QString TraceOptions::help(int width)
{
    return TextWrap::entry(QStringLiteral("  --trace"),
                           QStringLiteral("print every frame sent and received to standard error"),
                           kDescriptionColumn, width) +
           TextWrap::entry(
               QStringLiteral("  --trace-file FILE"),
               QStringLiteral("write them to FILE: a pcapng capture of the Ethernet side when "
                              "FILE ends in .pcapng, text otherwise (secrets are masked in both)"),
               kDescriptionColumn, width);
}

bool TraceOptions::take(QStringList *arguments, QString *error)
{
    const QString fileOption = QLatin1String(kTraceFileOption);
    const QString fileOptionWithValue = fileOption + QLatin1Char('=');
    QStringList rest;
    for (int k = 0; k < arguments->size(); ++k) {
        const QString &argument = arguments->at(k);
        if (argument == QLatin1String(kTraceOption)) {
            standardError = true;
        } else if (argument == fileOption) {
            // The next argument is the file even if it looks like an option; a missing or empty
            // one is refused.
            if (k + 1 >= arguments->size() || arguments->at(k + 1).isEmpty()) {
                *error = QStringLiteral("--trace-file needs a file");
                return false;
            }
            // Steps over the file name too, so that it does not end up in rest.
            path = arguments->at(++k);
        } else if (argument.startsWith(fileOptionWithValue)) {
            // A repeated --trace-file replaces the earlier path.
            path = argument.mid(fileOptionWithValue.size());
            if (path.isEmpty()) {
                *error = QStringLiteral("--trace-file needs a file");
                return false;
            }
        } else {
            // Collected apart until the end, so that after a refusal *arguments is still whole.
            rest << argument;
        }
    }
    *arguments = rest;
    return true;
}

bool TraceOptions::filePcapng() const
{
    return path.endsWith(QLatin1String(kPcapngSuffix), Qt::CaseInsensitive);
}
