#include "modulelink.h"

#include "llog.h"
#include "prj/modbus/uartmbfunction.h"
#include "prj/modbus/udpmbfunction.h"

namespace {
const char kLogLabel[] = "ModuleLink";
} // namespace

ModuleLink::ModuleLink(const LinkTarget &target, QObject *parent) : QObject(parent), where(target)
{
    if (where.transport == Transport::Serial) {
        serial = new UartMbFunction();
        results = new ResultRouter(serial, Transport::Serial, this);
        serialOpening = new SerialOpening(serial->port, this);
        connect(serialOpening, &SerialOpening::opened, this, &ModuleLink::opened);
        // Told from the event loop, as every outcome of open() is.
        connect(serialOpening, &SerialOpening::failed, this, &ModuleLink::serialFailed, Qt::QueuedConnection);
    } else {
        udp = new UdPMbFunction();
        results = new ResultRouter(udp, Transport::Ethernet, this);
    }
}

// The device functions close their ports when they go.
ModuleLink::~ModuleLink()
{
    delete serialOpening;
    serialOpening = nullptr;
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
    } else {
        serialOpening->start(where);
    }
}

void ModuleLink::close()
{
    if (serialOpening) {
        serialOpening->cancel();
    }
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
        QMetaObject::invokeMethod(
            this, [this, reason]() { emit openFailed(reason); }, Qt::QueuedConnection);
        return;
    }
    LOG_INFO(kLogLabel) << "udp port open";
    QMetaObject::invokeMethod(this, &ModuleLink::opened, Qt::QueuedConnection);
}

void ModuleLink::serialFailed(const QString &portError)
{
    emit openFailed(portError.isEmpty()
                        ? QStringLiteral("cannot open %1").arg(where.portName)
                        : QStringLiteral("cannot open %1: %2").arg(where.portName, portError));
}
