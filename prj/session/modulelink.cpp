/*
 * Builds one of two paths to a target, chosen once in the constructor by its transport: a
 * device-function object, the router fed by its signals and, on a serial line, the staged opening.
 * open() sets the matching path going, and close() shuts whichever port exists. The outcome of an
 * Ethernet opening is queued, so it arrives after open() has returned.
 */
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
    // The order matters: the opening works on serial->port and the router holds a pointer to the
    // device functions, so both go first. Left to the parent's child cleanup they would outlive
    // the device functions, as that runs only after this body.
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
    // Cancelled before the port is closed: a settle wait still running would otherwise connect the
    // port again afterwards.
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
        LinkFailure failure;
        failure.reason = udp->port->replyPortInUse() ? LinkFailure::Reason::UdpPortHeld
                                                     : LinkFailure::Reason::NoBroadcastAddress;
        failure.udpPort = ModbusPortForUdpBroadcast::kLocalPort;
        LOG_WARN(kLogLabel) << "udp port not opened";
        // failure is captured by value, since the local is gone when the queued call runs. With
        // this as context the call is dropped if the link is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, failure]() { emit openFailed(failure); }, Qt::QueuedConnection);
        return;
    }
    LOG_INFO(kLogLabel) << "udp port open";
    QMetaObject::invokeMethod(this, &ModuleLink::opened, Qt::QueuedConnection);
}

void ModuleLink::serialFailed(const QString &portError)
{
    LinkFailure failure;
    failure.reason = LinkFailure::Reason::SerialNotOpened;
    failure.portName = where.portName;
    failure.systemReason = portError;
    emit openFailed(failure);
}
