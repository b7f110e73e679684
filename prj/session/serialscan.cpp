/*
 * Walks a plan as one flat run of step indexes, with a single request under way at a time. start()
 * calls askNext(), which opens the line through SerialOpening when the setting changes or a mode
 * switch is wanted, and otherwise goes straight to sendRead(). The decoded answer reaches
 * noteInformation() first, then exchangeEnded() moves to the next index and queues askNext()
 * again. running and awaitingAnswer gate the callbacks, so a signal that arrives while no scan
 * runs is dropped. Completion, cancelling and port errors all leave through end(), which closes
 * the port before it emits finished().
 */
#include "serialscan.h"

#include "llog.h"
#include "prj/session/modeswitchcommand.h"
#include "prj/session/seriallinetiming.h"

namespace {

const char kLogLabel[] = "SerialScan";
// A read of holding registers: address, function, start, count, CRC.
const int kReadRequestBytes = 8;
// Its answer: address, function, byte count, the registers, CRC.
const int kAnswerOverheadBytes = 5;

int informationAnswerBytes()
{
    // A register travels as two bytes, so a block of 10 registers would make an answer of 5 + 2 *
    // 10 = 25 bytes.
    return kAnswerOverheadBytes + 2 * VirMbFunction::regTable[REG_DEV_COMM_DATA_A000].regCount;
}

SerialLineTiming lineTiming(int baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits)
{
    // A stop-bit setting other than TwoStop, one and a half included, is timed as one bit.
    return SerialLineTiming(baud, parity != QSerialPort::NoParity, stopBits == QSerialPort::TwoStop ? 2 : 1);
}

} // namespace

SerialScan::SerialScan(QObject *parent) : QObject(parent), opening(functions.port)
{
    connect(&opening, &SerialOpening::opened, this, &SerialScan::lineOpened);
    connect(&opening, &SerialOpening::failed, this, [this](const QString &portError) {
        if (running) {
            end(Outcome::PortFailed, portError);
        }
    });
    connect(&functions, &VirMbFunction::sigMbRwAnalysisFinish, this,
            [this](int err, VirMbFunction::EFUNC func, void *data, const QString &) {
                noteInformation(err, func, data);
            });
    // After the device functions' own handler: the answer is decoded by then.
    connect(functions.port, &VirModbusPort::mbRwFinish_sig, this, &SerialScan::exchangeEnded);
    connect(functions.port, &ModbusPort::lineLost_sig, this, [this]() {
        if (running) {
            end(Outcome::PortFailed, QString());
        }
    });
}

SerialScan::~SerialScan()
{
    // The connections are cut before the opening is cancelled and the port closed, so nothing
    // those two calls emit can reach an object that is being destroyed.
    running = false;
    opening.disconnect(this);
    functions.disconnect(this);
    functions.port->disconnect(this);
    opening.cancel();
    functions.port->closePort();
}

int SerialScan::silentAddressWaitMs(int baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits)
{
    return lineTiming(baud, parity, stopBits).answerWaitMs(kReadRequestBytes, informationAnswerBytes());
}

double SerialScan::exchangeBoundMs(int baud, QSerialPort::Parity parity, QSerialPort::StopBits stopBits)
{
    return lineTiming(baud, parity, stopBits).exchangeMs(kReadRequestBytes, informationAnswerBytes());
}

qint64 SerialScan::longestMs(const SerialScanPlan &plan)
{
    qint64 total = 0;
    for (const int baud : plan.bauds) {
        for (const QSerialPort::Parity parity : plan.parities) {
            qint64 perAddress = silentAddressWaitMs(baud, parity, plan.stopBits) + plan.extraWaitMs;
            // With the mode switch the line is reopened for every address, so the command's time
            // and the settle time count per address, not per line setting.
            if (plan.sendModeSwitch) {
                perAddress += ModeSwitchCommand::lineTimeMs(baud) + SerialOpening::kSwitchSettleMs;
            }
            total += perAddress * plan.addressCount();
        }
    }
    return total;
}

void SerialScan::start(const SerialScanPlan &newPlan)
{
    // A scan still running ends here first: its finished(Cancelled) is emitted before the new plan
    // is taken over.
    cancel();
    plan = newPlan;
    nextIndex = 0;
    openBaud = 0;
    running = true;
    LOG_INFO(kLogLabel) << "scan" << plan.portName << plan.bauds << plan.firstAddress << plan.lastAddress
                        << "switch" << plan.sendModeSwitch;
    askNext();
}

void SerialScan::cancel()
{
    if (!running) {
        return;
    }
    end(Outcome::Cancelled, QString());
}

SerialScan::Step SerialScan::stepAt(int index) const
{
    // With rates 9600 and 19200, parities none and even, and addresses 1 to 247, index 500 gives
    // setting 500 / 247 = 2, hence rate 2 / 2 = 1 (19200) and parity 2 % 2 = 0 (none), and address
    // 1 + 500 % 247 = 7. The divisor must not be 0; askNext() ends an empty plan before it gets
    // here.
    const int addresses = plan.addressCount();
    const int setting = index / addresses;
    return {plan.bauds.at(setting / plan.parities.size()), plan.parities.at(setting % plan.parities.size()),
            plan.firstAddress + index % addresses};
}

void SerialScan::askNext()
{
    if (!running) {
        return;
    }
    if (nextIndex >= plan.stepCount()) {
        end(Outcome::Done, QString());
        return;
    }
    current = stepAt(nextIndex);
    emit progress(nextIndex, plan.stepCount(), current.baud, current.parity, current.address);
    // A slot on progress() may have cancelled the scan; going on would open the port again after
    // finished().
    if (!running) {
        return;
    }
    const bool sameLine = openBaud == current.baud && openParity == current.parity;
    if (sameLine && !plan.sendModeSwitch) {
        sendRead();
        return;
    }
    LinkTarget target;
    target.transport = Transport::Serial;
    target.portName = plan.portName;
    target.baud = current.baud;
    target.parity = current.parity;
    target.stopBits = plan.stopBits;
    target.address = current.address;
    target.modeSwitch = plan.sendModeSwitch ? LinkTarget::ModeSwitch::Send : LinkTarget::ModeSwitch::Skip;
    // The switch opens the port of its own: the master lets go of it first.
    functions.port->closePort();
    openBaud = 0;
    // The response time-out is set anew for the line setting about to open, in place of the fixed
    // default, since a slow rate needs a longer wait than a fast one.
    opening.setMasterExchange(
        silentAddressWaitMs(current.baud, current.parity, plan.stopBits) + plan.extraWaitMs, false);
    opening.start(target);
}

void SerialScan::lineOpened()
{
    if (!running) {
        return;
    }
    // Noted only once the line is open, so that a failed opening is not taken for a line the next
    // read could use.
    openBaud = current.baud;
    openParity = current.parity;
    // A silent address is asked once: a second try would double the scan.
    functions.port->setRepeatTimes(0);
    sendRead();
}

void SerialScan::sendRead()
{
    // Set before the request goes out, so that a result delivered from inside the call would still
    // be counted.
    awaitingAnswer = true;
    answered = false;
    const REG_BLOCK block = VirMbFunction::regTable[REG_DEV_COMM_DATA_A000];
    if (functions.port->readHoldingReg(static_cast<uchar>(current.address), block.startAddress,
                                       block.regCount, QString()) != 0) {
        awaitingAnswer = false;
        end(Outcome::PortFailed, QString());
    }
}

void SerialScan::noteInformation(int err, VirMbFunction::EFUNC func, void *data)
{
    // An answer with an error leaves answered false, and the address is passed over like a silent
    // one.
    if (!awaitingAnswer || func != VirMbFunction::R_DEV_COMM_DATA_A000_V1 || err != 0 || !data) {
        return;
    }
    answered = true;
    candidate.portName = plan.portName;
    candidate.address = current.address;
    candidate.baud = current.baud;
    candidate.parity = current.parity;
    candidate.stopBits = plan.stopBits;
    candidate.device = ModuleConfig::deviceFrom(*static_cast<const DEV_COMM_DATA_A000 *>(data));
}

void SerialScan::exchangeEnded()
{
    if (!running || !awaitingAnswer) {
        return;
    }
    // Cleared at once, so a second end-of-exchange signal for the same request cannot skip an
    // address.
    awaitingAnswer = false;
    ++nextIndex;
    if (answered) {
        LOG_INFO(kLogLabel) << "module at" << candidate.address << candidate.baud << candidate.device.uid;
        emit found(candidate);
    }
    // Not from inside the port's own emission: the next request goes out
    // once the port has finished with this one.
    QMetaObject::invokeMethod(this, &SerialScan::askNext, Qt::QueuedConnection);
}

void SerialScan::end(Outcome outcome, const QString &portError)
{
    // The flags drop before the port closes, so signals raised by the closing cannot end the scan
    // a second time. finished() comes last, when a slot may already call start() again.
    running = false;
    awaitingAnswer = false;
    opening.cancel();
    functions.port->closePort();
    openBaud = 0;
    LOG_INFO(kLogLabel) << "scan ended" << static_cast<int>(outcome) << nextIndex << "of" << plan.stepCount();
    emit finished(outcome, portError);
}
