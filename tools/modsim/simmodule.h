#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "faultsettings.h"
#include "journal.h"
#include "moduleidentity.h"
#include "registerstore.h"

// One simulated module: its registers, commit and restart, and the execution
// of one Modbus PDU. Transports (serial line, UDP) call execute() and frame the
// answer; the module itself never touches a port.
class SimModule : public QObject
{
    Q_OBJECT

public:
    struct Answer
    {
        Journal::Exchange request;
        Journal::Exchange reply;
        QByteArray response; // function code and data, no address
        QStringList events;  // "commit" or "restart", for the journal after the request
    };

    // Which Modbus functions the module answers.
    enum class FunctionSet {
        Lenient,  // read holding registers, write single register, write multiple registers
        Contract, // only what the module contract lists: 0x03 and 0x10
    };

    SimModule(const ModuleIdentity &identity, const QString &link, QObject *parent = nullptr);

    void setJournal(Journal *value) { journal = value; }
    void setFunctionSet(FunctionSet value) { functionSet = value; }
    void setFaults(const FaultSettings &value) { faults = value; }
    void setRestartMs(int value) { restartMs = value; }

    const ModuleIdentity &identity() const { return ident; }
    const QString &uidHex() const { return uidText; }
    RegisterStore &registers() { return store; }
    bool isRestarting() const { return restartTimer.isActive(); }

    // pdu: function code and data. Never reads past it; any bytes give an answer.
    Answer execute(const QByteArray &pdu);

signals:
    void restarted();

private:
    ModuleIdentity ident;
    QString uidText;
    QString link;
    RegisterStore store;
    FaultSettings faults;
    Journal *journal = nullptr;
    int restartMs = 3000;
    FunctionSet functionSet = FunctionSet::Lenient;
    QTimer restartTimer;

    Answer executeRead(const QByteArray &pdu);
    Answer executeWrite(const QByteArray &pdu);
    Answer executeWriteSingle(const QByteArray &pdu);
    // Checks the range and the fault settings; returns the exception code, 0 if the request may run.
    int refusal(int start, int count, bool isWrite) const;
    int applyWrite(int start, const QVector<quint16> &values, QStringList *events);
    QVector<quint16> faultyValues(int block, int start, const QVector<quint16> &values) const;
    void beginRestart();
    void endRestart();
};
