#pragma once

#include <QDebug>
#include <QLoggingCategory>
#include <QString>

// Diagnostic log. With the switch file "llog/llog" present in the working
// directory every message goes into a per-start CSV file and to standard
// output; without it the toolkit's default output stays in place.

void initLog();
void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
const QLoggingCategory &logCategory();

// Where the handler copies every message besides the file: the window's
// standard output, or nowhere for a program whose standard output is its
// result (the command line).
enum class LogEcho { StandardOutput, Nowhere };
void setLogEcho(LogEcho echo);

// The CSV file every message of this start goes to ("llog/dbg<start>-log.csv").
QString logFilePath();

// The last 20 characters of a source path: the column every own log site
// writes after its label.
QString logSourceTail(const char *sourcePath);

// Every own log site goes through these: the level is checked first so a
// disabled level builds nothing, then label, file tail and line lead the
// message, each followed by a comma, so the CSV columns line up.
#define CONFDEV_LOG_SITE(isLevelEnabled, level, label)                                                       \
    for (bool confdevLogOn = logCategory().isLevelEnabled(); confdevLogOn; confdevLogOn = false)             \
    QMessageLogger(__FILE__, __LINE__, static_cast<const char *>(nullptr), logCategory().categoryName())     \
            .level(logCategory())                                                                            \
        << label << "," << logSourceTail(__FILE__) << "," << __LINE__ << ","

#define LOG_INFO(label) CONFDEV_LOG_SITE(isInfoEnabled, info, label)
#define LOG_WARN(label) CONFDEV_LOG_SITE(isWarningEnabled, warning, label)
#define LOG_DEBUG(label) CONFDEV_LOG_SITE(isDebugEnabled, debug, label)
