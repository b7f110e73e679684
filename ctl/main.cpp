#include "commandset.h"
#include "console.h"
#include "errorreport.h"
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
void quietLog()
{
    setLogEcho(LogEcho::Nowhere);
    QLoggingCategory::setFilterRules(QStringLiteral("log.debug=false\nlog.info=false\nlog.warning=false\n"
                                                    "default.debug=false\nqt.modbus*=false"));
}

// The log file is opened only for a command that runs: help, the version
// and a usage error open no file.
void startLog(const QString &command)
{
    initLog();
    LOG_INFO(kLogLabel) << "start" << command;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("confdevctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CONFDEV_VERSION));
    quietLog();

    QStringList arguments = QCoreApplication::arguments().mid(1);
    TraceOptions traceOptions;
    TraceWriter trace;
    QString traceError;
    if (!traceOptions.take(&arguments, &traceError) || !trace.start(traceOptions, &traceError)) {
        ErrorReport::error(QString(), traceError + QStringLiteral(" (see confdevctl --help)"));
        return ExitInvalidInput;
    }

    CommandSet commands(startLog);
    const int exitCode = commands.run(arguments);

    LOG_INFO(kLogLabel) << "end" << exitCode;
    return exitCode;
}
