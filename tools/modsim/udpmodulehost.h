#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>
#include <QVector>

#include "dropdecider.h"
#include "faultsettings.h"
#include "journal.h"
#include "seededrandom.h"

class SimModule;

// Any number of Ethernet modules behind one UDP socket on the module port.
// A request names its module by id (all ones: every module); each module that
// accepts it answers with a datagram of its own to the requester's tool port.
class UdpModuleHost : public QObject
{
    Q_OBJECT

public:
    UdpModuleHost(const QVector<SimModule *> &modules, Journal *journal, const FaultSettings &faults,
                  quint64 seed, QObject *parent = nullptr);

    bool start(const QHostAddress &bindAddress, QString *error);

private:
    struct Outgoing
    {
        QByteArray datagram;
        QHostAddress to;
        SimModule *module; // null for noise, which the journal does not list
        Journal::Exchange reply;
    };

    // A request a busy module has not yet taken up.
    struct Waiting
    {
        QByteArray datagram;
        QByteArray requestPdu;
        QHostAddress from;
    };

    QVector<SimModule *> modules;
    QHash<QByteArray, SimModule *> byUid;
    Journal *journal;
    FaultSettings faults;
    DropDecider dropper;
    SeededRandom noise;
    QUdpSocket socket;
    QList<Outgoing> queue;
    QTimer drainTimer;
    QHash<SimModule *, QList<Waiting>> busyQueues; // with --busy-ms, the first is in hand

    void readPending();
    void handleDatagram(const QByteArray &datagram, const QHostAddress &from);
    void take(SimModule *module, const QByteArray &datagram, const QByteArray &requestPdu,
              const QHostAddress &from);
    void finishBusy(SimModule *module);
    void answer(SimModule *module, const QByteArray &datagram, const QByteArray &requestPdu,
                const QHostAddress &from);
    void enqueue(const Outgoing &outgoing, int delayMs);
    void drain();
};
