#pragma once

#include "prj/document/configblock.h"
#include "prj/document/configdiff.h"
#include "prj/document/moduleconfig.h"
#include "prj/history/historyentry.h"
#include "prj/modbus/virmbfunction.h"
#include "prj/session/deviceresult.h"
#include "prj/session/linktarget.h"
#include "prj/session/modulechannel.h"
#include "prj/session/writefollower.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

// The window's writes on their way into the history. A write (or restart)
// is noted when it goes out and becomes a history row once the module has
// answered it, the commit behind it and the read of the block that follows,
// so the row carries the outcome: the block as read back is compared field
// by field with what was written, as the command line does. Which result
// belongs to which write, and what it says, is the configuration layer's
// rule (WriteFollower); the port answers a module's requests in the order
// they were sent, so each result goes to the oldest change of that module
// still waiting for it.
class WindowHistory;

class WindowChangeLog : public QObject
{
    Q_OBJECT

public:
    // Completed changes go into history.
    explicit WindowChangeLog(WindowHistory &history, QObject *parent = nullptr);

    // before: the module as the window last read it; written: the block as sent.
    void expectWrite(const LinkTarget &target, const ModuleConfig &before, const ModuleConfig &written,
                     ConfigBlock block);
    void expectRestart(const LinkTarget &target, const ModuleConfig::Device &device);

    // A result from a module, as the device functions report it. True when
    // it was the read-back of a write, which nobody else has asked for.
    bool takeResult(int err, VirMbFunction::EFUNC func, void *data, const QString &uid);
    // The interface is closing: what still waits for an answer is recorded
    // as unanswered.
    void abandonPending();

signals:
    // The block was written and committed: it is to be read from the module.
    void readBackWanted(const QString &uid, ConfigBlock block);
    // The block as read back, against what was written (none: every field matches).
    void writeChecked(ConfigBlock block, const QVector<ConfigDiff::Difference> &differences);
    void readBackFailed(ConfigBlock block, int err);
    // The module took the restart: it is going away.
    void restarted(const QString &uid);

private:
    struct PendingChange
    {
        HistoryEntry entry; // everything but the outcome
        WriteFollower follower;
        ModuleConfig before; // a write's module as last read
    };

    void settle(const QString &uid, int index);
    void record(const QString &uid, int index, const QString &commitResult);
    void recordReadBack(const QString &uid, int index);
    void takeOut(const QString &uid, int index);

    WindowHistory &history;

    // By the uid the device functions name the module with.
    QHash<QString, QVector<PendingChange>> pending;
};
