#pragma once

#include "prj/modbus/virmbfunction.h"

#include <QHash>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>

// Anybody on the segment can answer the Ethernet search, with as many
// made-up uids as he likes. A uid that answered is therefore first asked
// for one block of its own; it becomes a module once it answers that read
// (with the block or with an exception), and only then are its other blocks
// asked for, a few modules at a time, so the answers of the search and of
// these first reads are not held up behind thousands of others.
class ModuleConfirmation : public QObject
{
    Q_OBJECT

public:
    // The reads that follow a module's answer to the search.
    enum Read {
        NoRead = 0,
        UartRead = 1,
        EthRead = 2,
        CanRead = 4,
        MqttRead = 8,
        DeviceInformationRead = 16, // for a module that announces no block
    };
    Q_DECLARE_FLAGS(Reads, Read)

    // The most uids waiting for their first answer, whatever answers.
    static constexpr int kMaxUnconfirmed = 10000;
    // Other blocks are asked for every this often, of this many modules:
    // few while uids still wait for their first answer, more once none do.
    // A pace of sends, not a bound on modules in progress as a fleet's
    // FleetPacer::kModulesAtOnce is: the window's reads after a search are
    // queued on the function object and have no end to wait for.
    static constexpr int kReleaseIntervalMs = 10;
    static constexpr int kModulesPerReleaseWhileConfirming = 10;
    static constexpr int kModulesPerRelease = 100;

    explicit ModuleConfirmation(QObject *parent = nullptr);

    // Every block the interfaces announce; the read that confirms a module,
    // and the ones that follow it.
    static Reads blockReads(quint32 interfaceMask);
    static Read firstRead(quint32 interfaceMask);
    static Reads laterReads(quint32 interfaceMask);
    // The read a result answers; NoRead for any other result.
    static Read readOf(VirMbFunction::EFUNC func);

    // False, and nothing kept, once kMaxUnconfirmed uids wait.
    bool addUnconfirmed(const QString &mcuUid, const DEV_COMM_DATA_A000 &information);
    bool isUnconfirmed(const QString &mcuUid) const { return unconfirmed.contains(mcuUid); }
    int unconfirmedCount() const { return unconfirmed.size(); }
    // The module answered a read: its search answer, no longer waiting.
    DEV_COMM_DATA_A000 confirm(const QString &mcuUid);
    // Forgets the uids still waiting; returns how many there were.
    int dropUnconfirmed();

    // The reads are asked for later, through readsDue.
    void queueReads(const QString &mcuUid, Reads reads);
    // Everything waiting and queued is forgotten.
    void clear();

signals:
    void readsDue(const QString &mcuUid, ModuleConfirmation::Reads reads);

private:
    struct QueuedReads
    {
        QString mcuUid;
        Reads reads;
    };

    void release();

    QHash<QString, DEV_COMM_DATA_A000> unconfirmed;
    QQueue<QueuedReads> queued;
    QTimer releaseTimer;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ModuleConfirmation::Reads)
