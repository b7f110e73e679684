/*
 * Words a failed exchange as one English line, the block's name followed by the cause. text()
 * chooses by reason, and for a failed exchange also by transport, because the same error number
 * means different things on the serial line and over UDP.
 */
#include "exchangefailure.h"

#include <QModbusDevice>

namespace {

// The serial port reports the Modbus client's error numbers.
QString serialError(int err)
{
    switch (err) {
    case QModbusDevice::TimeoutError:
        return QStringLiteral("time-out: the module did not answer on the line");
    case QModbusDevice::ProtocolError:
        return QStringLiteral("the module answered with a Modbus exception");
    case QModbusDevice::ReplyAbortedError:
        return QStringLiteral("the request was aborted (line lost or port closed)");
    case QModbusDevice::ConnectionError:
        return QStringLiteral("the serial line failed");
    default:
        return QStringLiteral("serial error %1").arg(err);
    }
}

// Over UDP 1 and 2 are exception answers to a read and a write.
QString ethernetError(int err)
{
    // On the serial line these numbers would be the Modbus client's own read and write errors: 1
    // gives "serial error 1" there, but an exception answer here.
    if (err == 1 || err == 2) {
        return QStringLiteral("the module answered with a Modbus exception");
    }
    return QStringLiteral("the module gave an answer that is no Modbus response (error %1)").arg(err);
}

} // namespace

QString ExchangeFailure::text() const
{
    QString why;
    switch (reason) {
    case Reason::NoAnswer:
        why = QStringLiteral("no answer within %1 ms").arg(timeoutMs);
        // The count is told only when the request was repeated: one attempt of 1000 ms gives just
        // "no answer within 1000 ms".
        if (attempts > 1) {
            why += QStringLiteral(" (%1 attempts)").arg(attempts);
        }
        break;
    case Reason::Refused:
        why = QStringLiteral("the port refused the request");
        break;
    case Reason::Failed:
        why = transport == Transport::Serial ? serialError(err) : ethernetError(err);
        break;
    case Reason::WrongSignature:
        why = QStringLiteral("wrong signature: the device-information block does not carry \"YV\"");
        break;
    }
    return block + QStringLiteral(": ") + why;
}
