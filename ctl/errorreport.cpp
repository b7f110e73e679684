#include "errorreport.h"

#include "console.h"
#include "prj/config/modulelink.h"
#include "prj/modbus/udpmbfunction.h"
#include "udpportholder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

const char ErrorReport::kDialoutAdvice[] = "Permission denied: add yourself to the dialout group (sudo "
                                           "usermod -aG dialout $USER, then log in again)";

namespace {

// The serial port as the system sees it for this user: access() tells
// permission apart from a port that is missing or busy.
QString serialNotOpened(const QString &portName, const QString &reason)
{
    const QByteArray path = QFile::encodeName(portName);
    if (::access(path.constData(), R_OK | W_OK) != 0) {
        const int why = errno;
        if (why == EACCES) {
            return QStringLiteral("cannot open %1: %2")
                .arg(portName, QLatin1String(ErrorReport::kDialoutAdvice));
        }
        if (why == ENOENT) {
            return QStringLiteral("cannot open %1: %2: check the adapter is plugged in (ls /dev/serial/by-id "
                                  "lists those that are)")
                .arg(portName, QString::fromLocal8Bit(std::strerror(why)));
        }
    }
    return reason;
}

// Names the holder where the system tells it, the likely one otherwise.
QString udpPortHeld(quint16 port)
{
    const UdpPortHolder holder = UdpPortHolder::find(port);
    const QString held = QStringLiteral("UDP port %1 is held by ").arg(port);
    if (holder.program.isEmpty()) {
        return held +
               QStringLiteral("another program, most likely an open confdev window or another confdevctl "
                              "(search, backup, apply): close the window or wait for the other "
                              "confdevctl to end, then try again");
    }
    const QString who = QStringLiteral("%1 (pid %2)").arg(holder.program).arg(holder.pid);
    if (holder.program == QLatin1String("confdev")) {
        return held + who + QStringLiteral(", an open confdev window: close it, then try again");
    }
    if (holder.program == QLatin1String("confdevctl")) {
        return held + who + QStringLiteral(", another confdevctl: wait for it to end, then try again");
    }
    return held + who + QStringLiteral(": end that program, then try again");
}

} // namespace

void ErrorReport::error(const QString &command, const QString &message)
{
    Console::err() << "confdevctl " << command << ": error: " << Console::visible(message) << '\n';
    Console::err().flush();
}

QString ErrorReport::linkNotOpened(const ModuleLink &link, const QString &reason)
{
    if (link.transport() == Transport::Serial) {
        return serialNotOpened(link.target().portName, reason);
    }
    if (link.ethernet() && link.ethernet()->port->replyPortInUse()) {
        return udpPortHeld(ModbusPortForUdpBroadcast::kLocalPort);
    }
    return reason;
}

QString ErrorReport::fileNotUsable(const QString &action, const QString &path, const QString &reason)
{
    return QStringLiteral("cannot %1 %2: %3").arg(action, path, reason);
}
