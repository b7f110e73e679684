/*
 * Moves a simulated module between two protocols on one serial line. In ASCII mode it reads its
 * own port, cuts the bytes into lines and waits for the switch command; in Modbus mode either the
 * raw engine takes over that open port or the toolkit's slave opens the line itself. The own port
 * and the slave must not hold the line together, so a switch releases one before the other opens.
 * A restart picks the mode anew from the registers, and a timer watches for a lost line.
 */
#include "serialmodule.h"

#include <QVariant>

#include <poll.h>

#include "journal.h"
#include "rawrtuengine.h"
#include "registerstore.h"
#include "simmodule.h"
#include "toolkitrtuslave.h"

namespace {
const QString kLink = QStringLiteral("serial");
// A line this long without its end is noise, never our command.
constexpr int kMaxLineSize = 512;
constexpr int kLineWatchMs = 250;
} // namespace

SerialModule::SerialModule(SimModule *module, Journal *journal, const SerialSettings &settings,
                           const FaultSettings &faults, quint64 seed, QObject *parent)
    : QObject(parent), module(module), journal(journal), settings(settings), dropper(faults, seed),
      slave(std::make_unique<ToolkitRtuSlave>(module, journal, &dropper)),
      raw(std::make_unique<RawRtuEngine>(module, journal, &dropper, faults, settings.address, settings.baud))
{
    slave->setServerAddress(settings.address);
    slave->setConnectionParameter(QModbusDevice::SerialPortNameParameter, settings.portName);
    slave->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, settings.baud);
    slave->setConnectionParameter(QModbusDevice::SerialParityParameter, settings.parity);
    slave->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, settings.stopBits);
    slave->setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    // The raw engine works on this same port, so without the mode check the ASCII reader would
    // take the Modbus bytes from it.
    connect(&port, &QSerialPort::readyRead, this, [this]() {
        if (mode == Mode::Ascii) {
            readAscii();
        }
    });
    connect(module, &SimModule::restarted, this, &SerialModule::afterRestart);
    // When the far side of a pseudo-terminal is gone the port reads end-of-file
    // for ever and the toolkit reports no error: the module has no line left.
    lineWatch.setInterval(kLineWatchMs);
    connect(&lineWatch, &QTimer::timeout, this, &SerialModule::checkLine);
    lineWatch.start();
}

SerialModule::~SerialModule()
{
    raw->detach();
    if (slave->state() != QModbusDevice::UnconnectedState) {
        slave->disconnectDevice();
    }
}

QByteArray SerialModule::modeSwitchCommand(int address)
{
    QByteArray command("$01CM_ZTASCII_TO_MODBUSRTU\r\n");
    // The two characters after the "$" are the halves of the address, high half first: address 18
    // is 0x12 and gives "$12".
    command[1] = static_cast<char>('0' + ((address >> 4) & 0x0F));
    command[2] = static_cast<char>('0' + (address & 0x0F));
    return command;
}

bool SerialModule::start(QString *error)
{
    return settings.startInModbus ? enterModbus(error) : enterAscii(error);
}

bool SerialModule::openPort(QString *error)
{
    if (port.isOpen()) {
        return true;
    }
    port.setPortName(settings.portName);
    port.setBaudRate(settings.baud);
    port.setParity(settings.parity);
    port.setStopBits(settings.stopBits);
    port.setDataBits(QSerialPort::Data8);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("cannot open %1: %2").arg(settings.portName, port.errorString());
        return false;
    }
    return true;
}

bool SerialModule::enterAscii(QString *error)
{
    raw->detach();
    if (slave->state() != QModbusDevice::UnconnectedState) {
        slave->disconnectDevice();
    }
    mode = Mode::Ascii;
    lineBuffer.clear();
    if (!openPort(error)) {
        return false;
    }
    // Bytes that arrived earlier may raise no further readyRead, so they are read here. If they
    // hold the switch command, the module can already be in Modbus mode on return.
    readAscii();
    return true;
}

bool SerialModule::enterModbus(QString *error)
{
    // Set before the engine starts, so that the loop in readAscii stops after the switch and
    // leaves later bytes alone.
    mode = Mode::Modbus;
    if (settings.rawEngine) {
        if (!openPort(error)) {
            return false;
        }
        raw->attach(&port);
        return true;
    }
    // The toolkit's slave opens the port itself.
    port.close();
    if (!slave->connectDevice()) {
        *error = QStringLiteral("cannot start the RTU slave on %1: %2")
                     .arg(settings.portName, slave->errorString());
        return false;
    }
    return true;
}

void SerialModule::readAscii()
{
    lineBuffer.append(port.readAll());
    while (mode == Mode::Ascii && !lineBuffer.isEmpty()) {
        // A "$" always starts a command: noise before it is a line of its own,
        // so the module finds the next command even without a line end after the noise.
        const int start = lineBuffer.indexOf('$', 1);
        // The search above starts at 1 to pass over a "$" that opens the buffer. "ab$01CM" gives
        // start 2, so "ab" is taken alone and the next round begins at the command.
        const int end = lineBuffer.indexOf('\n');
        int take = 0;
        if (end >= 0 && (start < 0 || end < start)) {
            take = end + 1;
        } else if (start > 0) {
            take = start;
        } else {
            break;
        }
        const QByteArray line = lineBuffer.left(take);
        lineBuffer.remove(0, take);
        handleLine(line);
    }
    // What is left here has no line end; dropping it past 512 bytes keeps endless noise from
    // growing the buffer.
    if (mode == Mode::Ascii && lineBuffer.size() > kMaxLineSize) {
        journal->event(module->uidHex(), kLink, QStringLiteral("ascii-ignored"), lineBuffer);
        lineBuffer.clear();
    }
}

void SerialModule::handleLine(const QByteArray &line)
{
    // Lines that arrive during a restart are dropped without a journal entry.
    if (module->isRestarting()) {
        return;
    }
    // The match is exact, so a command for another address or with a different line end is only
    // journaled.
    if (line != modeSwitchCommand(settings.address)) {
        journal->event(module->uidHex(), kLink, QStringLiteral("ascii-ignored"), line);
        return;
    }
    QString error;
    if (!enterModbus(&error)) {
        emit failed(error);
        return;
    }
    // Journaled once the slave listens, so a test that waits for it can send at once.
    journal->event(module->uidHex(), kLink, QStringLiteral("mode-switch"), line);
}

void SerialModule::afterRestart()
{
    // Only the low three bits count: 0 means ASCII, 1 to 7 mean Modbus. A module already in Modbus
    // mode stays as it is and reopens nothing.
    const bool runsAscii = (module->registers().value(RegisterStore::Uart, 1) & 7) == 0;
    QString error;
    const bool ok = runsAscii ? enterAscii(&error) : (mode == Mode::Modbus || enterModbus(&error));
    if (!ok) {
        emit failed(error);
    }
}

void SerialModule::checkLine()
{
    // The toolkit's slave owns its port as a child object.
    const QSerialPort *active = port.isOpen() ? &port : slave->findChild<QSerialPort *>();
    if (!active || !active->isOpen()) {
        return;
    }
    pollfd watched{static_cast<int>(active->handle()), POLLIN, 0};
    // The timeout of 0 keeps the event loop from blocking, and poll reports POLLHUP although only
    // POLLIN was asked for.
    if (::poll(&watched, 1, 0) > 0 && (watched.revents & POLLHUP)) {
        // Stopped first, so that the loss is reported once and not again at each interval.
        lineWatch.stop();
        emit failed(QStringLiteral("the serial line %1 went away").arg(settings.portName));
    }
}
