/*
 * Rebuilds the frames of the serial port as TrafficFrame objects and publishes them to TrafficTap.
 * requestSent() encodes the request and keeps the number that publish() returns; answerReceived()
 * reassembles the answer and links it to the request through that number. Only the latest number
 * is kept, so the two calls must alternate in the order of the exchanges on the line.
 * switchCommandSent() publishes the given bytes unchanged and takes no part in this linking.
 */
#include "serialtrafficreporter.h"

#include "comm/lib/modbus/modbusport.h"
#include "comm/lib/modbus/trafficsecrets.h"
#include "comm/lib/modbus/traffictap.h"

#include <QModbusPdu>
#include <QModbusReply>

namespace {

// Holding registers share the default branch with any type not listed, so a function code always
// comes back.
int readFunction(QModbusDataUnit::RegisterType type)
{
    switch (type) {
    case QModbusDataUnit::Coils:
        return QModbusPdu::ReadCoils;
    case QModbusDataUnit::DiscreteInputs:
        return QModbusPdu::ReadDiscreteInputs;
    case QModbusDataUnit::InputRegisters:
        return QModbusPdu::ReadInputRegisters;
    default:
        return QModbusPdu::ReadHoldingRegisters;
    }
}

// Modbus sends the high byte of a word first: 0x1234 becomes 0x12, 0x34.
void appendWord(QByteArray *bytes, quint16 word)
{
    bytes->append(static_cast<char>(word >> 8));
    bytes->append(static_cast<char>(word & 0xFF));
}

// Address, PDU and CRC of the requests the port sends: reads, and writes of
// holding registers (always as write multiple registers). Other writes are
// the client's own encoding and are shown without their bytes.
QByteArray requestFrame(const MB_DATA &request, int function)
{
    const QModbusDataUnit &unit = request.dataUnit;
    const bool registerWrite = request.rw == 0 && unit.registerType() == QModbusDataUnit::HoldingRegisters;
    if (request.rw == 0 && !registerWrite) {
        return QByteArray();
    }
    // Reading 2 holding registers from register 100 of device 1 gives 01 03 00 64 00 02, followed
    // by the CRC.
    QByteArray frame;
    frame.append(static_cast<char>(request.devId));
    frame.append(static_cast<char>(function));
    appendWord(&frame, static_cast<quint16>(unit.startAddress()));
    appendWord(&frame, static_cast<quint16>(unit.valueCount()));
    if (registerWrite) {
        // The byte count is a single byte: the 123 registers Modbus allows in one write make 246,
        // which still fits. It is taken from valueCount() while the loop follows values(), so the
        // two have to agree.
        frame.append(static_cast<char>(2 * unit.valueCount()));
        for (const quint16 value : unit.values()) {
            appendWord(&frame, value);
        }
    }
    // The CRC covers everything from the device address to the last value, so it is computed once
    // the frame is complete.
    return frame + TrafficSecrets::rtuCrc(frame);
}

TrafficFrame serialFrame(TrafficFrame::Direction direction, const QString &portName)
{
    TrafficFrame frame;
    frame.direction = direction;
    frame.transport = TrafficFrame::SerialModbus;
    frame.portName = portName;
    return frame;
}

} // namespace

void SerialTrafficReporter::requestSent(const MB_DATA &request, const QString &portName)
{
    TrafficExchange exchange;
    exchange.uid = request.mcuUid;
    exchange.devId = request.devId;
    exchange.function = request.rw == 1 ? readFunction(request.dataUnit.registerType())
                                        : static_cast<int>(QModbusPdu::WriteMultipleRegisters);
    exchange.start = request.dataUnit.startAddress();
    exchange.count = static_cast<int>(request.dataUnit.valueCount());
    TrafficFrame frame = serialFrame(TrafficFrame::Sent, portName);
    // The bytes are built from the same function code that the exchange shows, so the two cannot
    // disagree.
    frame.bytes = requestFrame(request, exchange.function);
    frame.exchanges.append(exchange);
    lastRequest = TrafficTap::publish(frame);
}

void SerialTrafficReporter::answerReceived(const QModbusReply &reply, const MB_DATA &request, int err,
                                           const QString &portName)
{
    // The raw PDU holds the function code and data only; device address and CRC are put back
    // around it below.
    const QModbusResponse response = reply.rawResult();
    if (!response.isValid()) {
        return; // no answer: a time-out, or the line closed
    }
    const bool exception = response.isException();
    TrafficExchange exchange;
    exchange.uid = request.mcuUid;
    exchange.devId = reply.serverAddress();
    // functionCode() leaves out the exception bit, so it is set again here: a refused read of
    // holding registers shows as 0x83, not 0x03.
    exchange.function = response.functionCode() | (exception ? QModbusPdu::ExceptionByte : 0);
    exchange.exception = exception ? static_cast<int>(response.exceptionCode()) : -1;
    // The answer to a read carries no start address, so the range is taken from the request.
    exchange.start = request.dataUnit.startAddress();
    exchange.count = static_cast<int>(request.dataUnit.valueCount());
    // An answer that does not fit the request on the wire belongs to an
    // earlier one, which has already ended.
    if (err == ModbusPort::kReplyMismatchErr) {
        // answers stays 0, so a late frame is not linked to the request now waiting.
        exchange.drop = TrafficExchange::Late;
    } else {
        exchange.answers = lastRequest;
    }
    QByteArray bytes;
    bytes.append(static_cast<char>(reply.serverAddress()));
    bytes.append(static_cast<char>(exchange.function));
    bytes.append(response.data());
    TrafficFrame frame = serialFrame(TrafficFrame::Received, portName);
    frame.bytes = bytes + TrafficSecrets::rtuCrc(bytes);
    frame.exchanges.append(exchange);
    TrafficTap::publish(frame);
}

void SerialTrafficReporter::switchCommandSent(const QByteArray &command, quint8 devId,
                                              const QString &portName)
{
    // Not a Modbus frame, so function, start and count keep their -1 for unknown.
    TrafficExchange exchange;
    exchange.devId = devId;
    TrafficFrame frame;
    frame.direction = TrafficFrame::Sent;
    frame.transport = TrafficFrame::SerialSwitch;
    frame.portName = portName;
    frame.bytes = command;
    frame.exchanges.append(exchange);
    TrafficTap::publish(frame);
}
