#pragma once

#include "prj/config/configblock.h"
#include "prj/config/linktarget.h"
#include "prj/config/moduleconfig.h"
#include "prj/history/historyentry.h"
#include "prj/modbus/virmbfunction.h"

#include <QHash>
#include <QString>
#include <QVector>

// The window's writes on their way into the history. A write (or restart)
// is noted when it goes out and becomes a history row once the module has
// answered it and the commit behind it, so the row carries the outcome. The
// port answers a module's requests in the order they were sent, so each
// result belongs to the oldest change of that module still waiting for it.
class WindowHistory;

class WindowChangeLog
{
public:
    // Completed changes go into history.
    explicit WindowChangeLog(WindowHistory &history) : history(history) {}

    // before: the module as the window last read it; written: the block as sent.
    void expectWrite(const LinkTarget &target, const ModuleConfig &before, const ModuleConfig &written,
                     ConfigBlock block);
    void expectRestart(const LinkTarget &target, const ModuleConfig::Device &device);

    // A result from a module, as the device functions report it.
    void takeResult(int err, VirMbFunction::EFUNC func, const void *data, const QString &uid);
    // The interface is closing: what still waits for an answer is recorded
    // as unanswered.
    void abandonPending();

private:
    enum class Stage { AwaitingWrite, AwaitingCommit, AwaitingRestart };

    struct PendingChange
    {
        HistoryEntry entry; // everything but the outcome
        Stage stage = Stage::AwaitingWrite;
        QString writeError; // set when the block's write failed
    };

    void expect(const QString &uid, const HistoryEntry &entry, Stage stage);
    void takeWriteResult(int err, ConfigBlock block, const QString &uid);
    void takeCommandResult(int err, const void *data, const QString &uid);
    void complete(const QString &uid, Stage stage, const QString &result);

    WindowHistory &history;

    // By the uid the device functions name the module with.
    QHash<QString, QVector<PendingChange>> pending;
};
