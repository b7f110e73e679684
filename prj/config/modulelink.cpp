/*
 * Opens the line to the modules, serial or UDP, and reports the outcome as opened or openFailed.
 * The constructor creates the device function for the chosen transport and a router for its
 * results. open() then goes one of three ways: UDP at once, serial directly, or serial after the
 * mode switch and a settling pause.
 */
#include "modulelink.h"

#include "llog.h"
#include "prj/modbus/uartmbfunction.h"
#include "prj/modbus/udpmbfunction.h"

namespace {
const char kLogLabel[] = "ModuleLink";
// The module needs this long to leave its ASCII protocol after the command.
const int kSwitchSettleMs = 300;
// The Modbus master's response time-out, as the window opens the line.
const int kResponseTimeoutMs = 500;
} // namespace

ModuleLink::ModuleLink(const LinkTarget &target, QObject *parent) : QObject(parent), where(target)
{
    if (where.transport == Transport::Serial) {
        serial = new UartMbFunction();
        results = new ResultRouter(serial, Transport::Serial, this);
    } else {
        udp = new UdPMbFunction();
        results = new ResultRouter(udp, Transport::Ethernet, this);
    }
    settle.setSingleShot(true);
    connect(&settle, &QTimer::timeout, this, &ModuleLink::connectSerial);
    // A finished switch starts the 300 ms pause, whose time-out calls connectSerial(); a failed
    // one reports openFailed and never touches the port here.
    connect(&modeSwitch, &SerialModeSwitch::finished, this, [this]() { settle.start(kSwitchSettleMs); });
    connect(&modeSwitch, &SerialModeSwitch::failed, this, [this](const QString &reason) {
        emit openFailed(QStringLiteral("cannot open %1: %2").arg(where.portName, reason));
    });
}

// The device functions close their ports when they go.
ModuleLink::~ModuleLink()
{
    // The router was built on the device function, so it goes first. Left to the QObject parent it
    // would be deleted only after this body, and so outlive the function.
    delete results;
    results = nullptr;
    delete serial;
    delete udp;
}

VirMbFunction *ModuleLink::function() const
{
    if (serial) {
        return serial;
    }
    return udp;
}

void ModuleLink::open()
{
    if (where.transport == Transport::Ethernet) {
        openEthernet();
    } else if (where.modeSwitch == LinkTarget::ModeSwitch::Send) {
        modeSwitch.start(where);
    } else {
        // Queued, so the outcome is signalled after open() has returned, as on the Ethernet path.
        QMetaObject::invokeMethod(this, &ModuleLink::connectSerial, Qt::QueuedConnection);
    }
}

void ModuleLink::close()
{
    if (serial) {
        serial->port->closePort();
    }
    if (udp) {
        udp->port->closePort();
    }
}

void ModuleLink::openEthernet()
{
    if (udp->port->connectPort() != 0) {
        const QString reason = udp->port->replyPortInUse()
                                   ? QStringLiteral("UDP port %1 is held by another program")
                                         .arg(ModbusPortForUdpBroadcast::kLocalPort)
                                   : QStringLiteral("no network address to broadcast from");
        LOG_WARN(kLogLabel) << "udp port not opened";
        // The lambda holds its own copy of reason, since it runs after this function has returned.
        QMetaObject::invokeMethod(
            this, [this, reason]() { emit openFailed(reason); }, Qt::QueuedConnection);
        return;
    }
    LOG_INFO(kLogLabel) << "udp port open";
    QMetaObject::invokeMethod(this, &ModuleLink::opened, Qt::QueuedConnection);
}

// Reached through the event loop, by the queued call or the settle timer, so it can emit its
// outcome directly where openEthernet() has to queue it.
void ModuleLink::connectSerial()
{
    // Only the low byte of the address is passed on: 0x101 would arrive as 1.
    const int result =
        serial->port->connectPort(where.portName, where.baud, static_cast<uchar>(where.address & 0xFF),
                                  where.parity, where.stopBits, kResponseTimeoutMs, true);
    if (result != 0) {
        LOG_WARN(kLogLabel) << "serial port not opened" << where.portName;
        emit openFailed(QStringLiteral("cannot open %1").arg(where.portName));
        return;
    }
    LOG_INFO(kLogLabel) << "serial port open" << where.portName;
    emit opened();
}
