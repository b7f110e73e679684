/*
 * Opens a serial line in steps: the mode switch if the target asks for it, a settle wait, then the
 * master's connect. start() sets running and the later steps check it, so a cancelled opening goes
 * no further and emits nothing.
 */
#include "serialopening.h"

#include "comm/lib/modbus/modbusport.h"
#include "llog.h"

namespace {
const char kLogLabel[] = "SerialOpening";
} // namespace

SerialOpening::SerialOpening(ModbusPort *master, QObject *parent) : QObject(parent), master(master)
{
    settle.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the module needs the whole wait.
    settle.setTimerType(Qt::PreciseTimer);
    connect(&settle, &QTimer::timeout, this, &SerialOpening::connectMaster);
    // The switch closes its own port before it reports, which leaves the port free for the master
    // to open after the wait.
    connect(&modeSwitch, &SerialModeSwitch::finished, this, [this]() {
        if (running) {
            settle.start(kSwitchSettleMs);
        }
    });
    connect(&modeSwitch, &SerialModeSwitch::failed, this, &SerialOpening::switchFailed);
}

void SerialOpening::start(const LinkTarget &target)
{
    cancel();
    line = target;
    running = true;
    if (line.modeSwitch == LinkTarget::ModeSwitch::Send) {
        modeSwitch.start(line);
    } else {
        // Nothing needs to settle, but the zero wait still moves the connect to the event loop, so
        // its outcome comes after start() has returned.
        settle.start(0);
    }
}

void SerialOpening::cancel()
{
    running = false;
    settle.stop();
    modeSwitch.cancel();
}

// The values are read when connectMaster() runs, so a change made during the settle wait still
// counts for that opening.
void SerialOpening::setMasterExchange(int responseTimeoutMs, bool queued)
{
    this->responseTimeoutMs = responseTimeoutMs;
    this->queued = queued;
}

void SerialOpening::switchFailed(const QString &portError)
{
    if (!running) {
        return;
    }
    running = false;
    LOG_WARN(kLogLabel) << "mode switch not sent" << line.portName << portError;
    emit failed(portError);
}

void SerialOpening::connectMaster()
{
    if (!running) {
        return;
    }
    // Cleared before either signal, so a slot that calls start() again does not have its new
    // opening marked as over.
    running = false;
    if (master->connectPort(line.portName, line.baud, static_cast<uchar>(line.address & 0xFF), line.parity,
                            line.stopBits, responseTimeoutMs, queued) != 0) {
        const QString why = master->connectError();
        LOG_WARN(kLogLabel) << "serial port not opened" << line.portName << why;
        emit failed(why);
        return;
    }
    LOG_INFO(kLogLabel) << "serial port open" << line.portName;
    emit opened();
}
