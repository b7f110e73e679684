#include "serialmodeswitch.h"

#include "comm/lib/modbus/serialtrafficreporter.h"
#include "comm/lib/modbus/traffictap.h"
#include "llog.h"
#include "prj/session/modeswitchcommand.h"

namespace {
const char kLogLabel[] = "SerialModeSwitch";
// While bytes still wait in the driver, look again this much later, a few times.
const int kRecheckMs = 5;
const int kMostRechecks = 40;
} // namespace

SerialModeSwitch::SerialModeSwitch(QObject *parent) : QObject(parent)
{
    onTheLine.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the command needs its whole time on the line.
    onTheLine.setTimerType(Qt::PreciseTimer);
    connect(&onTheLine, &QTimer::timeout, this, &SerialModeSwitch::lineClear);
}

void SerialModeSwitch::cancel()
{
    onTheLine.stop();
    if (port.isOpen()) {
        port.clear();
        port.close();
    }
}

void SerialModeSwitch::start(const LinkTarget &target)
{
    cancel();
    port.setPortName(target.portName);
    if (!port.open(QIODevice::WriteOnly)) {
        emit failed(port.errorString());
        return;
    }
    port.setBaudRate(ModeSwitchCommand::lineBaud(target.baud));
    port.setDataBits(QSerialPort::Data8);
    port.setParity(target.parity);
    port.setStopBits(target.stopBits);
    port.setFlowControl(QSerialPort::NoFlowControl);
    const QByteArray command = ModeSwitchCommand::bytes(target.address);
    port.write(command);
    if (TrafficTap::isWatched()) {
        SerialTrafficReporter::switchCommandSent(command, static_cast<quint8>(target.address & 0xFF),
                                                 target.portName);
    }
    // On its way now: a caller that goes away at once still sends the command.
    port.flush();
    LOG_INFO(kLogLabel) << "mode switch sent" << target.portName << target.address;
    // The command's time on the line at this rate, as the window waits.
    rechecks = 0;
    onTheLine.start(ModeSwitchCommand::lineTimeMs(target.baud));
}

void SerialModeSwitch::lineClear()
{
    if (port.bytesToWrite() > 0 && rechecks++ < kMostRechecks) {
        onTheLine.start(kRecheckMs);
        return;
    }
    port.close();
    emit finished();
}
