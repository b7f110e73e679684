#include "udpmodulehost.h"

#include <QNetworkDatagram>

#include "moduledatagram.h"
#include "simmodule.h"

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#endif

namespace {
const QString kLink = QStringLiteral("udp");
// Replies leave in bursts (--udp-burst, default 50 a millisecond): real
// modules spread their answers to one search over some milliseconds.
constexpr int kBurstIntervalMs = 1;
// One socket receives what a whole segment of modules would: the tool's
// follow-up reads to a thousand modules come faster than the default buffer
// of a few hundred datagrams holds.
constexpr int kReceiveBufferBytes = 8 * 1024 * 1024;
constexpr int kRequestsPerPass = 32;
// Ten thousand modules get seven reads each in a few hundred milliseconds,
// faster than modsim journals them: more than the kernel grants an ordinary
// request (net.core.rmem_max, 4 MB here).
constexpr int kLargeSegmentModules = 2000;
constexpr int kLargeSegmentBufferBytes = 64 * 1024 * 1024;

// Past net.core.rmem_max, which a process with CAP_NET_ADMIN may do; modsim
// runs as root inside the private network. False where that is refused.
bool forceReceiveBuffer(QUdpSocket &socket, int bytes)
{
#ifdef SO_RCVBUFFORCE
    return setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &bytes,
                      sizeof bytes) == 0;
#else
    Q_UNUSED(socket)
    Q_UNUSED(bytes)
    return false;
#endif
}
} // namespace

UdpModuleHost::UdpModuleHost(const QVector<SimModule *> &modules, Journal *journal,
                             const FaultSettings &faults, quint64 seed, QObject *parent)
    : QObject(parent), modules(modules), journal(journal), faults(faults), dropper(faults, seed),
      noise(seed, 0x6A5Bull)
{
    for (SimModule *module : modules) {
        byUid.insert(module->identity().uid, module);
    }
    drainTimer.setSingleShot(true);
    connect(&drainTimer, &QTimer::timeout, this, &UdpModuleHost::drain);
    connect(&socket, &QUdpSocket::readyRead, this, &UdpModuleHost::readPending);
}

bool UdpModuleHost::start(const QHostAddress &bindAddress, QString *error)
{
    if (!socket.bind(bindAddress, ModuleDatagram::kModulePort,
                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        *error = QStringLiteral("cannot bind UDP port %1 on %2: %3")
                     .arg(ModuleDatagram::kModulePort)
                     .arg(bindAddress.toString(), socket.errorString());
        return false;
    }
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
    if (modules.size() > kLargeSegmentModules && !forceReceiveBuffer(socket, kLargeSegmentBufferBytes)) {
        qWarning("modsim: the receive buffer stays at %d bytes; requests may be dropped",
                 socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt());
    }
    return true;
}

// A bounded batch a pass: the socket signals again for the rest, and the
// replies already queued leave in between, as a segment's modules answer
// while the tool's next requests arrive.
void UdpModuleHost::readPending()
{
    for (int handled = 0; handled < kRequestsPerPass && socket.hasPendingDatagrams(); ++handled) {
        const QNetworkDatagram datagram = socket.receiveDatagram();
        if (datagram.isValid()) {
            handleDatagram(datagram.data(), datagram.senderAddress());
        }
    }
}

void UdpModuleHost::handleDatagram(const QByteArray &datagram, const QHostAddress &from)
{
    ModuleDatagram::Request request;
    const ModuleDatagram::Verdict verdict = ModuleDatagram::parse(datagram, &request);
    if (verdict != ModuleDatagram::Verdict::Accepted) {
        const QString uid = QString::fromLatin1(ModuleDatagram::uidField(datagram).toHex());
        journal->dropped(uid, kLink, QString::fromLatin1(ModuleDatagram::reason(verdict)), datagram);
        return;
    }
    if (request.uid == QByteArray(ModuleDatagram::kUidSize, '\xff')) {
        for (SimModule *module : qAsConst(modules)) {
            take(module, datagram, request.pdu, from);
        }
        return;
    }
    SimModule *module = byUid.value(request.uid);
    if (!module) {
        journal->dropped(QString::fromLatin1(request.uid.toHex()), kLink, QStringLiteral("uid"), datagram);
        return;
    }
    take(module, datagram, request.pdu, from);
}

// With --busy-ms a module works on one request at a time: each is answered
// busyMs after the module took it up, and the next waits until then.
void UdpModuleHost::take(SimModule *module, const QByteArray &datagram, const QByteArray &requestPdu,
                         const QHostAddress &from)
{
    if (faults.busyMs <= 0) {
        answer(module, datagram, requestPdu, from);
        return;
    }
    QList<Waiting> &waiting = busyQueues[module];
    waiting.append({datagram, requestPdu, from});
    if (waiting.size() == 1) {
        QTimer::singleShot(faults.busyMs, Qt::PreciseTimer, this, [this, module]() { finishBusy(module); });
    }
}

void UdpModuleHost::finishBusy(SimModule *module)
{
    QList<Waiting> &waiting = busyQueues[module];
    const Waiting done = waiting.takeFirst();
    answer(module, done.datagram, done.requestPdu, done.from);
    if (!waiting.isEmpty()) {
        QTimer::singleShot(faults.busyMs, Qt::PreciseTimer, this, [this, module]() { finishBusy(module); });
    }
}

void UdpModuleHost::answer(SimModule *module, const QByteArray &datagram, const QByteArray &requestPdu,
                           const QHostAddress &from)
{
    if (module->isRestarting()) {
        return;
    }
    if (dropper.shouldDrop()) {
        journal->dropped(module->uidHex(), kLink, QStringLiteral("fault"), datagram);
        return;
    }
    // The PDU's first byte is the device address; the module is chosen by its id instead.
    const SimModule::Answer result = module->execute(requestPdu.mid(1));
    journal->received(module->uidHex(), kLink, result.request, datagram);
    journal->events(module->uidHex(), kLink, result.events);
    QByteArray responsePdu = requestPdu.left(1);
    responsePdu.append(result.response);
    if (faults.garbageBytes > 0) {
        enqueue({noise.bytes(faults.garbageBytes), from, nullptr, {}}, faults.delayMs);
    }
    const QByteArray reply =
        ModuleDatagram::buildReply(module->identity().uid, requestPdu, responsePdu, faults.wrongCheck);
    enqueue({reply, from, module, result.reply}, faults.delayMs);
}

void UdpModuleHost::enqueue(const Outgoing &outgoing, int delayMs)
{
    if (delayMs > 0) {
        QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, outgoing]() { enqueue(outgoing, 0); });
        return;
    }
    queue.append(outgoing);
    // Replies made while one request is handled go out together, after it.
    if (!drainTimer.isActive()) {
        drainTimer.start(0);
    }
}

void UdpModuleHost::drain()
{
    int sent = 0;
    while (!queue.isEmpty() && (faults.udpBurst == 0 || sent < faults.udpBurst)) {
        const Outgoing &next = queue.first();
        const qint64 written = socket.writeDatagram(next.datagram, next.to, ModuleDatagram::kToolPort);
        if (written < 0 && socket.error() == QAbstractSocket::TemporaryError) {
            break; // the send buffer is full: try again at the next tick
        }
        if (written >= 0 && next.module) {
            journal->sent(next.module->uidHex(), kLink, next.reply, next.datagram);
        }
        queue.removeFirst();
        ++sent;
    }
    if (!queue.isEmpty()) {
        drainTimer.start(kBurstIntervalMs);
    }
}
