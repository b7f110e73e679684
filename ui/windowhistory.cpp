/*
 * Hands history rows to a queue and tells the user what became of them. Where the rows go comes
 * from the settings, resolved by path() for the queue when this object is built. While the window
 * lives, the queue's signals become log lines and hints; the destructor cuts them off, finishes
 * the queue and reports on standard error what was not recorded or still waits for the server.
 * keptRows carries the count of waiting rows from the signals to that last report.
 */
#include "windowhistory.h"

#include "appsettings.h"
#include "facttext.h"
#include "llog.h"
#include "prj/history/historylocation.h"
#include "prj/history/historyrecorder.h"
#include "prj/history/historyserveraddress.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

#include <cstdio>

namespace {
const char kLogLabel[] = "history";
const char kProgram[] = "window";
const char kPathKey[] = "HistoryPath";
} // namespace

// A relative HistoryPath counts from the settings file's folder, as the
// settings file does from the working folder.
QString WindowHistory::path()
{
    QString setting;
    if (appSettings) {
        setting = appSettings->value(QLatin1String(kPathKey)).toString();
        // A server address is not a path and stays as it is. With settings in /opt/app, a path
        // log/h.txt becomes /opt/app/log/h.txt; an absolute path comes back from filePath()
        // unchanged.
        if (!setting.isEmpty() && !HistoryServerAddress::isServerAddress(setting)) {
            setting = QFileInfo(appSettings->fileName()).dir().filePath(setting);
        }
    }
    return HistoryLocation::resolve(QString(), setting);
}

// Beside App.ini, as the window's other files are.
QString WindowHistory::outboxPath()
{
    return HistoryLocation::outboxPath(appSettings ? QFileInfo(appSettings->fileName()).absolutePath()
                                                   : QDir::currentPath());
}

HistoryEntry WindowHistory::stamp(const LinkTarget &target)
{
    // Gives the program and the transport; module, block and values are the caller's to fill in.
    HistoryEntry entry = HistoryEntry::stamped(QLatin1String(kProgram));
    entry.transport = HistoryRecorder::transportText(target);
    return entry;
}

WindowHistory::WindowHistory(QObject *parent) : QObject(parent), queue(path(), outboxPath())
{
    connect(&queue, &HistoryQueue::delayed, this, [this](const HistoryFailure &why, int waiting) {
        const QString text = FactText::history(why);
        LOG_WARN(kLogLabel) << "history delayed:" << waiting << text;
        emit hint(tr("修改暂时未能记入历史，文件可用后自动补记（%1条等待中）：%2").arg(waiting).arg(text));
    });
    connect(&queue, &HistoryQueue::caughtUp, this, [this](int written) {
        LOG_INFO(kLogLabel) << "history caught up:" << written;
        // Nothing waits now, so the destructor has no note to print.
        keptRows = 0;
        emit hint(tr("等待中的修改已记入历史（%1条）").arg(written));
    });
    connect(&queue, &HistoryQueue::keptForServer, this,
            [this](const HistoryFailure &why, int waiting, const QString &outbox) {
                const QString text = FactText::history(why);
                // Replaced, not added to: the latest signal's count is the one that is reported.
                keptRows = waiting;
                LOG_WARN(kLogLabel) << "history kept for the server:" << waiting << outbox << text;
                emit hint(tr("历史服务器暂时不可用，修改已暂存在本地（%1，%2条等待中），服务器恢复后自动发送：%3")
                              .arg(outbox)
                              .arg(waiting)
                              .arg(text));
            });
    connect(&queue, &HistoryQueue::failed, this, [this](const HistoryFailure &why, int lost) {
        const QString text = FactText::history(why);
        LOG_WARN(kLogLabel) << "history not recorded:" << lost << text;
        emit hint(tr("写入已发送到设备，但修改记录未能保存：%1").arg(text));
    });
}

// The window is going: its hint box is no place for the last outcomes.
WindowHistory::~WindowHistory()
{
    // Must come before finish(), or signals sent while it runs would still emit hints.
    queue.disconnect(this);
    reportUnrecorded(queue.finish());
    if (keptRows > 0) {
        QTextStream err(stderr);
        err << "confdev: note: " << keptRows << " change(s) wait in " << outboxPath() << " for "
            << HistoryLocation::shown(path()) << "; the window sends them once the server takes them\n";
        LOG_INFO(kLogLabel) << "history rows waiting for the server at exit:" << keptRows;
    }
}

void WindowHistory::record(const QVector<HistoryEntry> &entries)
{
    queue.record(entries);
}

// The window is gone by now: standard error and the log are what is left.
void WindowHistory::reportUnrecorded(const QVector<HistoryEntry> &entries)
{
    if (entries.isEmpty()) {
        return;
    }
    QTextStream err(stderr);
    err << "confdev: warning: " << entries.size() << " change(s) written to modules were not recorded in "
        << HistoryLocation::shown(path()) << " (" << FactText::history(queue.lastProblem()) << "):\n";
    for (const HistoryEntry &entry : entries) {
        // The values go in with one arg() call, so a %1 inside a block's values is not taken for a
        // placeholder, as it could be in a chain of calls.
        const QString line = QStringLiteral("%1 %2 %3 %4 %5 -> %6")
                                 .arg(entry.time.toString(Qt::ISODateWithMs), entry.uid, entry.block,
                                      entry.commitResult, entry.before, entry.after);
        err << "  " << line << '\n';
        LOG_WARN(kLogLabel) << "history not recorded at exit:" << line;
    }
    err.flush();
}
