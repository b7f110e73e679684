#pragma once

#include "prj/document/configblock.h"
#include "prj/document/configdiff.h"
#include "prj/session/deviceresult.h"
#include "prj/session/linktarget.h"
#include "prj/session/modulechannel.h"
#include "prj/document/moduleconfig.h"
#include "prj/history/historyentry.h"
#include "prj/modbus/virmbfunction.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

// The window's writes on their way into the history. A write (or restart)
// is noted when it goes out and becomes a history row once the module has
// answered it, the commit behind it and the read of the block that follows,
// so the row carries the outcome: the block as read back is compared field
// by field with what was written, as the command line does. The port
// answers a module's requests in the order they were sent, so each result
// belongs to the oldest change of that module still waiting for it.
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

private:
    struct PendingChange
    {
        HistoryEntry entry; // everything but the outcome
        // The request under way (the write with its commit, the read-back
        // or the restart), as the configuration layer defines its results,
        // and how many of them have come.
        ModuleChannel::Request request;
        int answered = 0;
        bool readingBack = false;
        QString writeError; // set when the block's write failed
        // A write's block, the module before it and the block as written.
        bool isWrite = false;
        ConfigBlock block = ConfigBlock::Uart;
        ModuleConfig before;
        ModuleConfig written;
    };

    int awaiting(const QString &uid, const DeviceResult &result, int *position) const;
    void advance(const QString &uid, int index, const DeviceResult &result);
    void takeReadBack(const QString &uid, int index, const DeviceResult &result);
    void record(const QString &uid, int index, const QString &commitResult);
    void takeOut(const QString &uid, int index);

    WindowHistory &history;

    // By the uid the device functions name the module with.
    QHash<QString, QVector<PendingChange>> pending;
};
