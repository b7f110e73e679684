#include "commandset.h"
#include "console.h"
#include "exitcode.h"
#include "llog.h"
#include "traceoptions.h"
#include "tracewriter.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

const char kLogLabel[] = "confdevctl";

// Standard output and standard error carry the program's results: the
// diagnostic log goes to its file (switch file llog/llog, as the window's)
// and nowhere else.
void startLog()
{
    setLogEcho(LogEcho::Nowhere);
    QLoggingCategory::setFilterRules(QStringLiteral("log.debug=false\nlog.info=false\nlog.warning=false\n"
                                                    "default.debug=false\nqt.modbus*=false"));
    initLog();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("confdevctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CONFDEV_VERSION));
    startLog();
    LOG_INFO(kLogLabel) << "start" << QCoreApplication::arguments().value(1);

    QStringList arguments = QCoreApplication::arguments().mid(1);
    TraceOptions traceOptions;
    TraceWriter trace;
    QString traceError;
    if (!traceOptions.take(&arguments, &traceError) || !trace.start(traceOptions, &traceError)) {
        Console::err() << "confdevctl: " << traceError << " (see confdevctl --help)\n";
        Console::err().flush();
        return ExitInvalidInput;
    }

    CommandSet commands;
    const int exitCode = commands.run(arguments);

    LOG_INFO(kLogLabel) << "end" << exitCode;
    return exitCode;
}
