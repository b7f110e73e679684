/*
 * Builds the error texts of confdevctl and prints them on standard error. The functions that
 * explain a failure only return text, for error to print. linkNotOpened starts from FactWording's
 * text and adds the next step; for a port in use, PortHolder looks up the program and heldBy turns
 * the answer into advice.
 */
#include "errorreport.h"

#include "console.h"
#include "factwording.h"
#include "portholder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

const char ErrorReport::kDialoutAdvice[] = "Permission denied: add yourself to the dialout group (sudo "
                                           "usermod -aG dialout $USER, then log in again)";

namespace {

// What to do about a program holding a port: named where the system tells
// it, the likely one otherwise.
QString heldBy(const PortHolder &holder, const QString &likely)
{
    // Without a program name only a guess is left, so the caller's likely holder is told as one.
    if (holder.program.isEmpty()) {
        return QStringLiteral(
                   "another program, most likely %1: close it or wait for it to end, then try again")
            .arg(likely);
    }
    const QString who = QStringLiteral("%1 (pid %2)").arg(holder.program).arg(holder.pid);
    // The whole name is compared, so this does not match confdevctl.
    if (holder.program == QLatin1String("confdev")) {
        return who + QStringLiteral(", an open confdev window: close it, then try again");
    }
    if (holder.program == QLatin1String("confdevctl")) {
        return who + QStringLiteral(", another confdevctl: wait for it to end, then try again");
    }
    return who + QStringLiteral(": end that program, then try again");
}

QString udpPortHeld(quint16 port)
{
    return QStringLiteral("UDP port %1 is held by ").arg(port) +
           heldBy(PortHolder::ofUdpPort(port),
                  QStringLiteral("an open confdev window or another confdevctl (search, backup, apply)"));
}

} // namespace

void ErrorReport::error(const QString &command, const QString &message)
{
    // visible turns a line break in the message into \x0a, so one error stays on one line.
    Console::err() << "confdevctl" << (command.isEmpty() ? QString() : QLatin1Char(' ') + command)
                   << ": error: " << Console::visible(message) << '\n';
    // The stream is buffered and never deleted, so without the flush the line could be lost at
    // exit.
    Console::err().flush();
}

// The serial port as the system sees it for this user: access() tells
// permission apart from a port that is missing or held.
QString ErrorReport::serialNotOpened(const QString &portName, const QString &reason)
{
    const QString cannotOpen = QStringLiteral("cannot open %1: ").arg(portName);
    const QByteArray path = QFile::encodeName(portName);
    if (::access(path.constData(), R_OK | W_OK) != 0) {
        // Copied at once, as later calls may change errno.
        const int why = errno;
        if (why == EACCES) {
            return cannotOpen + QLatin1String(ErrorReport::kDialoutAdvice);
        }
        if (why == ENOENT) {
            return cannotOpen + QString::fromLocal8Bit(std::strerror(why)) +
                   QStringLiteral(
                       ": check the adapter is plugged in (ls /dev/serial/by-id lists those that are)");
        }
        // Returned without cannotOpen in front, so reason has to be a full message already, as the
        // one linkNotOpened passes is.
        return reason;
    }
    const PortHolder holder = PortHolder::ofSerialPort(portName);
    // A reason that mentions locking counts as held even when no program was found; heldBy then
    // names the likely ones.
    if (!holder.program.isEmpty() || reason.contains(QLatin1String("locking"))) {
        return cannotOpen + QStringLiteral("the port is held by ") +
               heldBy(holder,
                      QStringLiteral("an open confdev window, another confdevctl or a terminal program"));
    }
    return reason;
}

QString ErrorReport::linkNotOpened(const LinkFailure &failure)
{
    switch (failure.reason) {
    case LinkFailure::Reason::SerialNotOpened:
        return serialNotOpened(failure.portName, FactWording::linkFailure(failure));
    case LinkFailure::Reason::UdpPortHeld:
        return udpPortHeld(failure.udpPort);
    case LinkFailure::Reason::NoBroadcastAddress:
        break;
    }
    return FactWording::linkFailure(failure) +
           QStringLiteral(": connect the Ethernet cable or give the interface an IPv4 address "
                          "(ip -4 address lists them)");
}

QString ErrorReport::fileNotUsable(const QString &action, const QString &path, const QString &reason)
{
    // One arg call fills all three places, so a path holding "%3" is kept as it is.
    return QStringLiteral("cannot %1 %2: %3").arg(action, path, reason);
}
