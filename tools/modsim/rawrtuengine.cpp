/*
 * Runs the Modbus RTU side of a module directly on a serial port, so that replies can be delayed,
 * damaged or preceded by noise. Bytes gather in buffer, takeFrames cuts them into frames,
 * handleFrame checks and executes each one, and sendReply writes the answer at once or from a
 * timer. A gap timer ends whatever cannot be completed.
 */
#include "rawrtuengine.h"

#include "dropdecider.h"
#include "journal.h"
#include "rtuframe.h"

namespace {
const QString kLink = QStringLiteral("serial");
// A frame that stays incomplete this long is noise: masters write a frame in
// one go, and a pseudo-terminal delivers it at once.
constexpr int kIncompleteFrameMs = 20;
// The largest RTU frame: address, 253 bytes of PDU and CRC.
constexpr int kMaxFrameSize = 256;
} // namespace

RawRtuEngine::RawRtuEngine(SimModule *module, Journal *journal, DropDecider *dropper,
                           const FaultSettings &faults, int address, int baud, QObject *parent)
    : QObject(parent), module(module), journal(journal), dropper(dropper), faults(faults), address(address),
      baud(baud), noise(static_cast<quint64>(address), 0x6A5Bull)
{
    gapTimer.setSingleShot(true);
    gapTimer.setInterval(kIncompleteFrameMs);
    connect(&gapTimer, &QTimer::timeout, this, &RawRtuEngine::flushIncomplete);
}

// Reads once by hand at the end, because readyRead is not repeated for bytes that arrived before
// the connection.
void RawRtuEngine::attach(QSerialPort *serialPort)
{
    detach();
    port = serialPort;
    buffer.clear();
    readConnection = connect(port, &QSerialPort::readyRead, this, &RawRtuEngine::readAvailable);
    readAvailable();
}

// Lets go of the port without closing or deleting it.
void RawRtuEngine::detach()
{
    disconnect(readConnection);
    port = nullptr;
    buffer.clear();
    gapTimer.stop();
}

void RawRtuEngine::readAvailable()
{
    if (!port) {
        return;
    }
    buffer.append(port->readAll());
    takeFrames();
}

// If a frame needs 8 bytes and 11 have arrived, one frame is handled and 3 bytes wait. Each pass
// that ends incomplete restarts the gap timer, so it measures silence since the last bytes.
void RawRtuEngine::takeFrames()
{
    while (!buffer.isEmpty()) {
        const int size = RtuFrame::expectedRequestSize(buffer);
        // Unknown function codes cannot be sized: the line going quiet ends them.
        if (size <= 0 || buffer.size() < size) {
            if (buffer.size() > kMaxFrameSize) {
                flushIncomplete();
                return;
            }
            gapTimer.start();
            return;
        }
        const QByteArray frame = buffer.left(size);
        buffer.remove(0, size);
        handleFrame(frame);
    }
    gapTimer.stop();
}

// Treats the rest as one frame, so a request with an unknown function code but a right CRC still
// gets its answer, while a cut-off one ends in the journal as dropped.
void RawRtuEngine::flushIncomplete()
{
    const QByteArray rest = buffer;
    buffer.clear();
    if (!rest.isEmpty()) {
        handleFrame(rest);
    }
}

void RawRtuEngine::handleFrame(const QByteArray &frame)
{
    // Silent and without a journal entry while the module restarts.
    if (module->isRestarting()) {
        return;
    }
    // The shortest frame is address, function code and two CRC bytes.
    if (frame.size() < 4) {
        journal->dropped(module->uidHex(), kLink, QStringLiteral("length"), frame);
        return;
    }
    const QByteArray body = frame.left(frame.size() - 2);
    // Low byte first: a frame ending in CD AB carries 0xABCD.
    const quint16 carried = static_cast<quint16>(static_cast<quint8>(frame.at(frame.size() - 2)) |
                                                 static_cast<quint8>(frame.at(frame.size() - 1)) << 8);
    if (RtuFrame::crc(body) != carried) {
        journal->dropped(module->uidHex(), kLink, QStringLiteral("crc"), frame);
        return;
    }
    const int target = static_cast<quint8>(frame.at(0));
    if (target != address && target != 0) {
        return; // another slave on the line
    }
    // Asked only after the address check, so frames for other slaves do not reach the drop
    // decision.
    if (dropper->shouldDrop()) {
        journal->dropped(module->uidHex(), kLink, QStringLiteral("fault"), frame);
        return;
    }
    // mid(1) takes off the address, as execute gets the PDU from the function code on.
    const SimModule::Answer answer = module->execute(body.mid(1));
    journal->received(module->uidHex(), kLink, answer.request, frame);
    journal->events(module->uidHex(), kLink, answer.events);
    if (target == 0) {
        return; // broadcasts are never answered
    }
    sendReply(frame, answer);
}

void RawRtuEngine::sendReply(const QByteArray &frame, const SimModule::Answer &answer)
{
    QByteArray reply = RtuFrame::build(address, answer.response);
    if (faults.wrongCheck) {
        // XOR with a value other than 0 always changes the byte, so the CRC cannot come out right
        // by chance.
        reply[reply.size() - 1] = static_cast<char>(reply.at(reply.size() - 1) ^ 0x5A);
    }
    if (faults.garbageBytes > 0) {
        reply.prepend(noise.bytes(faults.garbageBytes));
    }
    const Journal::Exchange exchange = answer.reply;
    // Captures copies, because answer is gone by the time a delayed reply runs. The port is tested
    // when writing, since it may have been detached or closed meanwhile.
    auto write = [this, reply, exchange]() {
        if (!port || !port->isOpen()) {
            return;
        }
        port->write(reply);
        journal->sent(module->uidHex(), kLink, exchange, reply);
    };
    const int delay = replyDelayMs(frame.size(), reply.size());
    if (delay <= 0) {
        write();
        return;
    }
    // With this as context, the timer does not fire into a destroyed engine.
    QTimer::singleShot(delay, Qt::PreciseTimer, this, write);
}

int RawRtuEngine::replyDelayMs(int requestBytes, int replyBytes) const
{
    int delay = faults.delayMs;
    if (faults.pace && baud > 0) {
        // Eleven bits per character; the request crossed the line before the
        // module saw it, the reply takes as long again to arrive.
        const qint64 bits = static_cast<qint64>(requestBytes + replyBytes) * 11;
        // Rounds up to whole milliseconds. 8 + 7 bytes at 9600 baud are 165 bits, 17.2 ms, so 18,
        // plus a turnaround of 2 makes 20. Noise bytes count as part of the reply.
        delay += static_cast<int>((bits * 1000 + baud - 1) / baud) + faults.turnaroundMs;
    }
    return delay;
}
