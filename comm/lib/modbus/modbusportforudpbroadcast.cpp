#include "modbusportforudpbroadcast.h"

#include "comm/lib/modbus/traffictap.h"
#include "llog.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>

namespace {
const char kLogLabel[] = "ModbusPortForUdpBroadcast";
const char kBroadcastAddress[] = "255.255.255.255";
const QByteArray kRequestMagic("ZT\0", 3);
const QByteArray kReplyMagic("YV\0", 3);

const int kUidOffset = 3;
const int kHeaderSize = 15; // magic and uid; the pairs or the request PDU follow
const int kChecksumSize = 2;
const int kMinReplySize = kHeaderSize + kChecksumSize;
// Room for the answers of a thousand modules to a search and their
// follow-up reads (the system may cap it lower: net.core.rmem_max on Linux).
const int kReceiveBufferBytes = 8 * 1024 * 1024;
// A pair is only looked for where its seven header bytes (L1, device,
// function, start, count) still lie before the checksum.
const int kPairSearchMargin = 8;

quint8 byteAt(const QByteArray &bytes, int index)
{
    return static_cast<quint8>(bytes.at(index));
}

quint16 wordAt(const QByteArray &bytes, int index)
{
    return static_cast<quint16>(byteAt(bytes, index) << 8 | byteAt(bytes, index + 1));
}

quint32 longAt(const QByteArray &bytes, int index)
{
    return static_cast<quint32>(wordAt(bytes, index)) << 16 | wordAt(bytes, index + 2);
}

// Register values, high byte first, from [first, first + 2 * count).
QVector<quint16> wordsAt(const QByteArray &bytes, int first, int count)
{
    QVector<quint16> values;
    values.reserve(count);
    for (int k = 0; k < count; ++k) {
        values.append(wordAt(bytes, first + 2 * k));
    }
    return values;
}

// The request PDU of a pair starts at i + 1; its response PDU at j + 1 with
// j = i + 1 + L1. `end` is the first checksum byte: nothing at or after it
// belongs to a pair.
struct PairBounds
{
    int i;
    int j;
    int end;
};

bool decodeReadPair(const QByteArray &datagram, const PairBounds &pair, MB_DATA *record)
{
    record->rw = 1;
    const int count = wordAt(datagram, pair.i + 5);
    if (count < 1 || count > ModbusPortForUdpBroadcast::kMaxReadCount) {
        return false;
    }
    record->dataUnit.setValueCount(static_cast<uint>(count));
    const quint8 responseFunction = byteAt(datagram, pair.j + 2);
    if (responseFunction == FcReadHolding) {
        if (pair.j + 4 > pair.end) {
            return false;
        }
        const int valueCount = byteAt(datagram, pair.j + 3) / 2;
        if (pair.j + 4 + 2 * valueCount > pair.end) {
            return false;
        }
        record->readValues = wordsAt(datagram, pair.j + 4, valueCount);
    } else if (responseFunction == FcReadException) {
        record->err = ModbusPortForUdpBroadcast::kReadExceptionErr;
    } else {
        record->err = ModbusPortForUdpBroadcast::kUnknownResponseErr;
    }
    return true;
}

bool decodeWritePair(const QByteArray &datagram, const PairBounds &pair, MB_DATA *record)
{
    record->rw = 0;
    QVector<quint16> values;
    if (byteAt(datagram, pair.i + 2) == FcWriteSingle) {
        values.append(wordAt(datagram, pair.i + 5));
    } else {
        if (pair.i + 8 > pair.end) {
            return false;
        }
        const int count = wordAt(datagram, pair.i + 5);
        // The echoed request must have room for its values (they end where
        // the response begins), so a count can never make more values than
        // the datagram has bytes.
        if (count < 1 || count > ModbusPortForUdpBroadcast::kMaxWriteCount ||
            pair.i + 8 + 2 * count > pair.j) {
            return false;
        }
        // A byte count that disagrees with the register count leaves the
        // values unknown: they are reported as zeros.
        if (byteAt(datagram, pair.i + 7) != 2 * count) {
            values = QVector<quint16>(count, 0);
        } else {
            values = wordsAt(datagram, pair.i + 8, count);
        }
    }
    record->dataUnit.setValues(values);
    const quint8 responseFunction = byteAt(datagram, pair.j + 2);
    if (responseFunction == FcWriteMultiple || responseFunction == FcWriteSingle) {
        record->err = 0;
    } else if (responseFunction == FcWriteMultipleException || responseFunction == FcWriteSingleException) {
        record->err = ModbusPortForUdpBroadcast::kWriteExceptionErr;
    } else {
        record->err = ModbusPortForUdpBroadcast::kUnknownResponseErr;
    }
    return true;
}

// Decodes the pair at i; false when its lengths point past `end`, in which
// case nothing after i can be trusted either. *next is where the bytes after
// the pair begin.
bool decodePair(const QByteArray &datagram, int i, int end, MB_DATA *record, int *next)
{
    const int j = i + 1 + byteAt(datagram, i);
    // L2, the response's device address and its function code.
    if (j + 3 > end) {
        return false;
    }
    *next = j + 1 + byteAt(datagram, j);
    if (*next > end) {
        return false;
    }
    record->devId = byteAt(datagram, i + 1);
    record->dataUnit.setRegisterType(QModbusDataUnit::Invalid);
    record->dataUnit.setStartAddress(wordAt(datagram, i + 3));
    const PairBounds pair{i, j, end};
    if (byteAt(datagram, i + 2) == FcReadHolding) {
        return decodeReadPair(datagram, pair, record);
    }
    return decodeWritePair(datagram, pair, record);
}

TrafficExchange::Drop trafficDrop(ModbusPortForUdpBroadcast::ReplyCheck check)
{
    switch (check) {
    case ModbusPortForUdpBroadcast::ReplyAccepted:
        return TrafficExchange::NotDropped;
    case ModbusPortForUdpBroadcast::ReplyWrongChecksum:
        return TrafficExchange::BadChecksum;
    case ModbusPortForUdpBroadcast::ReplyWrongMagic:
        return TrafficExchange::Unsolicited;
    case ModbusPortForUdpBroadcast::ReplyTooShort:
        break;
    }
    return TrafficExchange::WrongLength;
}

bool isRequestFunction(quint8 function)
{
    return function == FcReadHolding || function == FcWriteSingle || function == FcWriteMultiple;
}
} // namespace

ModbusPortForUdpBroadcast::ModbusPortForUdpBroadcast(QObject *parent) : VirModbusPort(parent)
{
    dropReportTimer.setSingleShot(true);
    dropReportTimer.setInterval(kDropReportIntervalMs);
    connect(&dropReportTimer, &QTimer::timeout, this, &ModbusPortForUdpBroadcast::reportDropped);
    initUdpSockets();
}

ModbusPortForUdpBroadcast::~ModbusPortForUdpBroadcast()
{
    ModbusPortForUdpBroadcast::closePort();
}

int ModbusPortForUdpBroadcast::connectPort()
{
    forgetExchanges();
    initUdpSockets();
    return udpSockets.isEmpty() ? -1 : 0;
}

bool ModbusPortForUdpBroadcast::replyPortInUse() const
{
    return udpSockets.isEmpty() && bindRefusedInUse;
}

void ModbusPortForUdpBroadcast::closePort()
{
    reportDropped();
    forgetExchanges();
    interfacesLookedAt = false;
    const QList<QUdpSocket *> sockets = udpSockets;
    udpSockets.clear();
    boundEntries.clear();
    for (QUdpSocket *socket : sockets) {
        releaseSocket(socket);
    }
}

void ModbusPortForUdpBroadcast::forgetExchanges()
{
    tracker.forget();
    traffic.forget();
    finished.clear();
}

// Deleted at once: no handler of a socket calls anything outside this class
// (results are handed out later, from the event loop), so whoever closes the
// port cannot be running inside one.
void ModbusPortForUdpBroadcast::releaseSocket(QUdpSocket *socket)
{
    disconnect(socket, &QUdpSocket::readyRead, this, &ModbusPortForUdpBroadcast::readFromudpSocket);
    socket->disconnectFromHost();
    socket->abort();
    delete socket;
}

void ModbusPortForUdpBroadcast::initUdpSockets()
{
    bindRefusedInUse = false;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &networkInterface : interfaces) {
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.broadcast().isNull() || boundEntries.contains(entry)) {
                continue;
            }
            bindEntry(entry);
        }
    }
}

void ModbusPortForUdpBroadcast::bindEntry(const QNetworkAddressEntry &entry)
{
    auto *socket = new QUdpSocket;
    // Never shared: with SO_REUSEADDR (or Windows' default sharing) a second
    // copy of the tool would bind as well and the replies would be split
    // between the two without either noticing.
    if (!socket->bind(entry.ip(), kLocalPort, QAbstractSocket::DontShareAddress)) {
        LOG_INFO(kLogLabel) << "SearchDev eth bind err" << entry.ip().toString() << socket;
        bindRefusedInUse = bindRefusedInUse || socket->error() == QAbstractSocket::AddressInUseError;
        delete socket;
        return;
    }
    // Every module on the segment answers a search at once, and each then
    // answers its follow-up reads: the default buffer (a few hundred small
    // datagrams on Linux, 64 KB on Windows) overflows while the first
    // answers are still being handled, and the kernel drops the rest.
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
    connect(socket, &QUdpSocket::readyRead, this, &ModbusPortForUdpBroadcast::readFromudpSocket);
    udpSockets.append(socket);
    LOG_INFO(kLogLabel) << "SearchDev eth bind ok" << entry.ip().toString();
    boundEntries.append(entry);
}

int ModbusPortForUdpBroadcast::writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data,
                                               QString mcuUid)
{
    return writeHoldingReg(kDefaultDevId, startAddress, cnt, data, mcuUid);
}

int ModbusPortForUdpBroadcast::writeHoldingReg(uchar devId, int startAddress, ushort cnt,
                                               QVector<quint16> data, QString mcuUid)
{
    const UdpRequestTracker::Request request{QString(), devId, UdpRequestTracker::Write,
                                             static_cast<quint16>(startAddress), cnt};
    return sendRequest(request, mcuUid, getMbOriCommDataWriteHoldingReg(startAddress, cnt, data, devId));
}

int ModbusPortForUdpBroadcast::readHoldingReg(int startAddress, ushort cnt, QString mcuUid)
{
    return readHoldingReg(kDefaultDevId, startAddress, cnt, mcuUid);
}

int ModbusPortForUdpBroadcast::readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid)
{
    const UdpRequestTracker::Request request{QString(), devId, UdpRequestTracker::Read,
                                             static_cast<quint16>(startAddress), cnt};
    return sendRequest(request, mcuUid, getMbOriCommDataReadHoldingReg(startAddress, cnt, devId));
}

int ModbusPortForUdpBroadcast::sendRequest(const UdpRequestTracker::Request &request, const QString &mcuUid,
                                           const QByteArray &pdu)
{
    bool ok = false;
    const QByteArray uidBytes = mcuUidToBytes(mcuUid, &ok);
    if (!ok) {
        return -1;
    }
    UdpRequestTracker::Request tracked = request;
    tracked.uid = QString::fromLatin1(uidBytes.toHex());
    // The all-ones uid is what a module with an erased identity reports as
    // well; a write to it would change every module on the segment.
    if (tracked.direction == UdpRequestTracker::Write && UdpRequestTracker::isAllModules(tracked.uid)) {
        LOG_WARN(kLogLabel) << "write to every module refused";
        return -1;
    }
    if (!tracker.track(tracked)) {
        LOG_WARN(kLogLabel) << "request refused: too many requests wait for their answers";
        return -1;
    }
    sendDatagram(buildRequestDatagram(uidBytes, pdu), tracked);
    return 0;
}

void ModbusPortForUdpBroadcast::lookAtInterfacesOncePerPass()
{
    // Asking the system for its interfaces costs more than the sends
    // themselves, and a module's answer to a search is followed by up to
    // seven requests at once: the sends of one pass of the event loop share
    // one look, and the first send of the next pass looks again.
    if (interfacesLookedAt) {
        return;
    }
    initUdpSockets();
    interfacesLookedAt = true;
    QTimer::singleShot(0, this, [this]() { interfacesLookedAt = false; });
}

// A module that has answered is addressed only through the interfaces it
// answered on: a write carries the MQTT password and the device secret,
// which have no business on the other networks. A search, and a request to
// a module never heard from, goes out on every interface.
void ModbusPortForUdpBroadcast::sendDatagram(const QByteArray &datagram,
                                             const UdpRequestTracker::Request &request)
{
    lookAtInterfacesOncePerPass();
    const QList<QHostAddress> answeredThrough = tracker.addressesOf(request.uid);
    const QHostAddress destination(QString::fromLatin1(kBroadcastAddress));
    for (QUdpSocket *socket : qAsConst(udpSockets)) {
        if (answeredThrough.isEmpty() || answeredThrough.contains(socket->localAddress())) {
            socket->writeDatagram(datagram, destination, kModulePort);
            if (TrafficTap::isWatched()) {
                traffic.requestSent(datagram, request, socket->localAddress());
            }
        }
    }
}

QByteArray ModbusPortForUdpBroadcast::buildRequestDatagram(const QByteArray &uidBytes, const QByteArray &pdu)
{
    QByteArray datagram;
    datagram.reserve(kHeaderSize + 1 + pdu.size() + kChecksumSize);
    datagram.append(kRequestMagic);
    datagram.append(uidBytes);
    datagram.append(static_cast<char>(pdu.size() & 0xFF));
    datagram.append(pdu);
    const int checksum = calcCheckSum(datagram, datagram.size());
    datagram.append(static_cast<char>((checksum >> 8) & 0xFF));
    datagram.append(static_cast<char>(checksum & 0xFF));
    return datagram;
}

ModbusPortForUdpBroadcast::ReplyCheck ModbusPortForUdpBroadcast::checkReply(const QByteArray &datagram)
{
    if (!datagram.startsWith(kReplyMagic)) {
        return ReplyWrongMagic;
    }
    if (datagram.size() < kMinReplySize) {
        return ReplyTooShort;
    }
    const int checksumAt = datagram.size() - kChecksumSize;
    const quint16 checksum = static_cast<quint16>(calcCheckSum(datagram, checksumAt) & 0xFFFF);
    if (checksum != wordAt(datagram, checksumAt)) {
        return ReplyWrongChecksum;
    }
    return ReplyAccepted;
}

QVector<MB_DATA> ModbusPortForUdpBroadcast::parseRevDatagram(const QByteArray &datagram, QString *mcuUid)
{
    QVector<MB_DATA> records;
    if (datagram.size() < kMinReplySize) {
        return records;
    }
    *mcuUid = uidWordsToString(longAt(datagram, kUidOffset), longAt(datagram, kUidOffset + 4),
                               longAt(datagram, kUidOffset + 8));
    const int end = datagram.size() - kChecksumSize;
    int i = kHeaderSize;
    while (i < datagram.size() - kPairSearchMargin && records.size() < kMaxRecordsPerDatagram) {
        // Unknown bytes are stepped over one at a time until a request
        // function code lines up.
        if (!isRequestFunction(byteAt(datagram, i + 2))) {
            ++i;
            continue;
        }
        MB_DATA record;
        int next = i;
        if (!decodePair(datagram, i, end, &record, &next)) {
            break;
        }
        records.append(record);
        i = next;
    }
    return records;
}

QVector<MB_DATA> ModbusPortForUdpBroadcast::decodeReply(const QByteArray &datagram, QString *mcuUid)
{
    if (checkReply(datagram) != ReplyAccepted) {
        return {};
    }
    return parseRevDatagram(datagram, mcuUid);
}

void ModbusPortForUdpBroadcast::readFromudpSocket()
{
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (socket && udpSockets.contains(socket)) {
        readPending(socket);
    }
}

// Reads the socket until it is empty, keeping the answers to our requests.
// Nothing here calls a receiver: a receiver may open a nested event loop or
// close the port, and neither may happen while a socket's handler runs. The
// socket is read here only: the toolkit stops signalling a socket that once
// signalled without being read, so a read from elsewhere that empties it
// first would leave it deaf.
void ModbusPortForUdpBroadcast::readPending(QUdpSocket *socket)
{
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        takeDatagram(datagram, socket->localAddress());
    }
    if (!finished.isEmpty()) {
        scheduleDelivery();
    }
}

void ModbusPortForUdpBroadcast::takeDatagram(const QNetworkDatagram &received,
                                             const QHostAddress &localAddress)
{
    const QByteArray datagram = received.data();
    QString replyUid;
    const ReplyCheck check = checkReply(datagram);
    const QVector<MB_DATA> records =
        check == ReplyAccepted ? parseRevDatagram(datagram, &replyUid) : QVector<MB_DATA>();
    // Which pairs were taken matters only to the traffic monitor.
    const bool watched = TrafficTap::isWatched();
    QVector<bool> acceptedPairs;
    int accepted = 0;
    for (const MB_DATA &record : records) {
        const bool taken = tracker.accept(record, replyUid);
        if (taken) {
            finished.enqueue({record, replyUid});
            ++accepted;
        }
        if (watched) {
            acceptedPairs.append(taken);
        }
    }
    if (watched) {
        traffic.datagramReceived(datagram, trafficDrop(check), records, acceptedPairs, replyUid, localAddress,
                                 received.senderAddress(), static_cast<quint16>(received.senderPort()));
    }
    if (accepted == 0) {
        countDropped(1, records.size());
        return;
    }
    countDropped(0, records.size() - accepted);
    tracker.noteAnswer(replyUid, localAddress);
    // Only the length: read and write pairs carry MQTT credentials.
    LOG_DEBUG(kLogLabel) << "readFromudpSocket data：" << datagram.size();
}

void ModbusPortForUdpBroadcast::scheduleDelivery()
{
    if (!deliveryScheduled) {
        deliveryScheduled = true;
        QMetaObject::invokeMethod(this, &ModbusPortForUdpBroadcast::deliverFinished, Qt::QueuedConnection);
    }
}

// At most one share per pass of the event loop. The next call is queued
// before each receiver runs, so a receiver that opens a nested event loop (a
// message box) does not hold up the others, and the exchanges still start in
// the order they arrived. A receiver that closes the port empties the queue,
// which ends this loop too.
void ModbusPortForUdpBroadcast::deliverFinished()
{
    deliveryScheduled = false;
    for (int delivered = 0; delivered < kRecordsPerPass && !finished.isEmpty(); ++delivered) {
        const Finished next = finished.dequeue();
        if (!finished.isEmpty()) {
            scheduleDelivery();
        }
        emit mbRwFinish_sig(next.record, next.mcuUid);
    }
}

// A flood of forged datagrams makes one log line per period, not one each.
void ModbusPortForUdpBroadcast::countDropped(int datagrams, int pairs)
{
    if (datagrams == 0 && pairs == 0) {
        return;
    }
    droppedDatagrams += datagrams;
    droppedPairs += pairs;
    if (!dropReportTimer.isActive()) {
        dropReportTimer.start();
    }
}

void ModbusPortForUdpBroadcast::reportDropped()
{
    dropReportTimer.stop();
    if (droppedDatagrams == 0 && droppedPairs == 0) {
        return;
    }
    LOG_WARN(kLogLabel) << "dropped" << droppedDatagrams << "datagrams and" << droppedPairs
                        << "reply pairs that answer no request";
    droppedDatagrams = 0;
    droppedPairs = 0;
}
