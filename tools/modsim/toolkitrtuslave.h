#pragma once

#include <QModbusRtuSerialSlave>

class DropDecider;
class Journal;
class SimModule;

// The toolkit's own RTU slave, so a master under test meets framing and timing
// code that this project did not write. Only the request handling is ours: the
// module's register blocks, its exceptions and the journal.
class ToolkitRtuSlave : public QModbusRtuSerialSlave
{
    Q_OBJECT

public:
    ToolkitRtuSlave(SimModule *module, Journal *journal, DropDecider *dropper, QObject *parent = nullptr);

protected:
    QModbusResponse processRequest(const QModbusPdu &request) override;

private:
    SimModule *module;
    Journal *journal;
    DropDecider *dropper;
};
