/*
 * Routes Qt messages into a CSV file and on to standard output. initLog() looks for the switch
 * file; if it is there, it opens the log, writes the column header and installs
 * logMessageHandler(), which then receives the messages. File, stream and echo setting are globals
 * these functions share, and the stream stays null unless the open succeeds.
 */
#include "llog.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QTextStream>

#include <cstdio>

namespace {

const char kSwitchFile[] = "llog/llog";
const char kHeader[] = "nDateTime,Type,Label,File,Line,Info";

// Taken once at static initialisation, so each start (to the second) gets
// its own file.
const QString logFileName = QStringLiteral("llog/dbg") +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) +
                            QStringLiteral("-log.csv");
QFile logFile(logFileName);
QTextStream *logStream = nullptr; // never deleted: messages may arrive until exit
LogEcho logEcho = LogEcho::StandardOutput;

QString levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("Debug:");
    case QtWarningMsg:
        return QStringLiteral("Warning:");
    case QtCriticalMsg:
        return QStringLiteral("Critical:");
    case QtFatalMsg:
        return QStringLiteral("Fatal:");
    case QtInfoMsg:
        return QStringLiteral("Info:");
    }
    return QStringLiteral("other Debug.(%1):").arg(static_cast<int>(type));
}

} // namespace

void setLogEcho(LogEcho echo)
{
    logEcho = echo;
}

QString logFilePath()
{
    return logFileName;
}

QString logSourceTail(const char *sourcePath)
{
    // A shorter path comes back whole; "prj/config/fleetreader.cpp" becomes
    // "nfig/fleetreader.cpp".
    return QString::fromLocal8Bit(sourcePath).right(20);
}

const QLoggingCategory &logCategory()
{
    static const QLoggingCategory category("log");
    return category;
}

void initLog()
{
    // The switch file lies in the log's own folder, so past this check the folder exists and need
    // not be created.
    if (!QFile::exists(QString::fromLatin1(kSwitchFile))) {
        qDebug() << "use console debug log.";
        return;
    }
    // Append: two starts within the same second share one file.
    if (logFile.open(QIODevice::ReadWrite | QIODevice::Append)) {
        logStream = new QTextStream(&logFile);
        *logStream << kHeader << "\r\n";
        logStream->flush();
    }
    qDebug() << "use file debug log.";
    // Replaces the rules set before, so the "log.debug=false" from main() no longer holds and
    // debug lines are logged too.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.mime.debug=true"));
    // Installed even when the file did not open; the handler then only echoes.
    qInstallMessageHandler(logMessageHandler);
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Q_UNUSED(context)
    {
        // Messages can come from several threads at once; the lock keeps their lines from mixing
        // in the file.
        static QMutex mutex;
        QMutexLocker locker(&mutex);
        // One multi-argument substitution, so "%1" inside the message stays as it is.
        const QString line =
            QStringLiteral("%1,\t%2,\t%3")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                     levelWord(type), message);
        if (logFile.isOpen() && logStream) {
            *logStream << line << "\r\n";
            // Flushed after each line, so the last lines before a crash are in the file.
            logStream->flush();
            logFile.flush();
        }
    }
    if (logEcho == LogEcho::Nowhere) {
        return;
    }
    const QByteArray text = message.toUtf8();
    // The echo is the bare message, without the time and level of the file's line.
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
