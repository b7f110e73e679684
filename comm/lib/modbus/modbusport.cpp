#include "modbusport.h"

#include "comm/lib/modbus/linesettler.h"
#include "comm/lib/modbus/traffictap.h"
#include "llog.h"

#include <QMetaEnum>
#include <QModbusPdu>
#include <QModbusReply>
#include <QModbusRtuSerialMaster>
#include <QMutexLocker>
#include <QSerialPortInfo>
#include <QTimer>
#include <QUrl>

namespace {
const char kLogLabel[] = "modbusPort";
const int kTaskPeriodMs = 10;
const int kDataBits = 8;
const int kRetries = 1;
// After a time-out the line must stay quiet for longer than one response
// time-out before the next request: the answer to the retry follows the first
// late answer about one response time-out later (plus the inter-frame gap and
// the module's own jitter, for which a quarter more is allowed). A line that
// never goes quiet is given up on after this many response time-outs.
const int kSettleQuietPercentOfTimeout = 125;
const int kSettleLimitInTimeouts = 3;

template<typename Enum> const char *enumName(Enum value)
{
    const char *key = QMetaEnum::fromType<Enum>().valueToKey(value);
    return key ? key : "?";
}

QString queueLine(const char *what, const MB_DATA &mbData)
{
    return QStringLiteral("%1: rw:%2 id:%3 sAddr:%4 cnt:%5 ")
        .arg(QLatin1String(what))
        .arg(mbData.rw)
        .arg(mbData.devId)
        .arg(mbData.dataUnit.startAddress())
        .arg(mbData.dataUnit.valueCount());
}

// Unused positions of a write stay 0: a short data vector sends zeros.
QModbusDataUnit requestUnit(QModbusDataUnit::RegisterType reqType, int startAddress, ushort cnt,
                            const QVector<quint16> &data)
{
    QVector<quint16> values(cnt, 0);
    const int given = qMin(data.size(), static_cast<int>(cnt));
    for (int i = 0; i < given; ++i) {
        values[i] = data.at(i);
    }
    return QModbusDataUnit(reqType, startAddress, values);
}

quint16 wordAt(const QByteArray &bytes, int index)
{
    return static_cast<quint16>(static_cast<quint8>(bytes.at(index)) << 8 |
                                static_cast<quint8>(bytes.at(index + 1)));
}

// The module takes holding registers as write multiple registers (0x10) only,
// also a single one: the toolkit would send that as write single register.
QModbusRequest writeRegistersRequest(const QModbusDataUnit &unit)
{
    return QModbusRequest(QModbusRequest::WriteMultipleRegisters, static_cast<quint16>(unit.startAddress()),
                          static_cast<quint16>(unit.valueCount()), static_cast<quint8>(2 * unit.valueCount()),
                          unit.values());
}

bool isRegisterWrite(const MB_DATA &request)
{
    return request.rw == 0 && request.dataUnit.registerType() == QModbusDataUnit::HoldingRegisters;
}

// A bit read is answered in whole bytes; the client counts their bits.
int answeredCount(const MB_DATA &request)
{
    const int count = static_cast<int>(request.dataUnit.valueCount());
    const QModbusDataUnit::RegisterType type = request.dataUnit.registerType();
    const bool bitRead =
        request.rw == 1 && (type == QModbusDataUnit::Coils || type == QModbusDataUnit::DiscreteInputs);
    return bitRead ? (count + 7) / 8 * 8 : count;
}

// The echo of write multiple registers: start address and count, nothing else.
bool echoesRegisterWrite(const QModbusResponse &response, const QModbusDataUnit &request)
{
    const QByteArray data = response.data();
    return response.functionCode() == QModbusPdu::WriteMultipleRegisters && data.size() == 4 &&
           wordAt(data, 0) == static_cast<quint16>(request.startAddress()) &&
           wordAt(data, 2) == request.valueCount();
}

bool answersRequest(const QModbusReply &reply, const MB_DATA &request)
{
    if (isRegisterWrite(request)) {
        return echoesRegisterWrite(reply.rawResult(), request.dataUnit);
    }
    const QModbusDataUnit result = reply.result();
    const int count = answeredCount(request);
    const bool valuesComplete = request.rw == 0 || result.values().size() == count;
    return result.startAddress() == request.dataUnit.startAddress() &&
           static_cast<int>(result.valueCount()) == count && valuesComplete;
}

// The error number of a finished exchange: the client's, or
// kReplyMismatchErr for an answer to some other request.
int exchangeError(const QModbusReply &reply, const MB_DATA &request)
{
    if (reply.error() != QModbusDevice::NoError) {
        return reply.error();
    }
    return answersRequest(reply, request) ? 0 : ModbusPort::kReplyMismatchErr;
}
} // namespace

ModbusPort::ModbusPort(QObject *parent) : VirModbusPort(parent)
{
    qRegisterMetaType<QModbusDataUnit::RegisterType>("QModbusDataUnit::RegisterType");
    qRegisterMetaType<QVector<quint16>>("QVector<quint16>");
    modbusTaskTimer = new QTimer();
    modbusTaskTimer->setSingleShot(false);
    modbusTaskTimer->setInterval(kTaskPeriodMs);
    connect(modbusTaskTimer, &QTimer::timeout, this, &ModbusPort::modbusTaskSer);
    settler = new LineSettler(this);
    connect(settler, &LineSettler::settled, this, &ModbusPort::lineSettled);
    LOG_INFO(kLogLabel) << "create modbus port.";
}

ModbusPort::~ModbusPort()
{
    modbusTaskTimer->stop();
    delete modbusTaskTimer;
    settler->stop();
    if (modbusDevice) {
        // Replies aborted by the teardown must not call back into a port
        // that is half destroyed; queued requests are discarded silently.
        for (QModbusReply *reply : modbusDevice->findChildren<QModbusReply *>()) {
            reply->disconnect(this);
        }
        modbusDevice->disconnect(this);
        delete modbusDevice;
    }
}

// Whatever the old line still held ends with ReplyAbortedError once the new
// line is open (or has failed to open): nothing is sent to the new module
// that was meant for the old one.
int ModbusPort::connectPort(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                            QSerialPort::StopBits stopBits, int commTimeOver, bool enModbusTask)
{
    LOG_INFO(kLogLabel) << "connectPort" << portName << baud << static_cast<int>(devId) << enumName(parity)
                        << enumName(stopBits) << commTimeOver;
    const QList<MB_DATA> pending = takePending();
    if (modbusDevice) {
        modbusTaskTimer->stop();
        shutLine();
        delete modbusDevice;
        modbusDevice = nullptr;
    }
    this->devId = devId;
    modbusDevice = new QModbusRtuSerialMaster();
    modbusDevice->setConnectionParameter(QModbusDevice::SerialPortNameParameter, portName);
    modbusDevice->setConnectionParameter(QModbusDevice::SerialParityParameter, parity);
    modbusDevice->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, baud);
    modbusDevice->setConnectionParameter(QModbusDevice::SerialDataBitsParameter, kDataBits);
    modbusDevice->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, stopBits);
    modbusDevice->setTimeout(commTimeOver);
    modbusDevice->setNumberOfRetries(kRetries);
    connect(modbusDevice, &QModbusDevice::errorOccurred, this, &ModbusPort::uartErr);
    int result = -1;
    if (!openLine()) {
        LOG_WARN(kLogLabel) << "init master Serial error";
    } else {
        this->enModbusTask = enModbusTask;
        if (enModbusTask) {
            modbusTaskTimer->start(kTaskPeriodMs);
        }
        LOG_INFO(kLogLabel) << "init master Serial successed";
        result = 0;
    }
    endPending(pending, QModbusDevice::ReplyAbortedError);
    return result;
}

QString ModbusPort::connectError() const
{
    if (!modbusDevice || modbusDevice->error() == QModbusDevice::NoError) {
        return QString();
    }
    return modbusDevice->errorString();
}

// Only reconfigures an existing client: the port never creates a network
// client of its own, so without one there is nothing to connect.
int ModbusPort::connectPort(QString ip, quint16 port, uchar devId, bool enModbusTask)
{
    LOG_INFO(kLogLabel) << "connectPort" << ip << port << static_cast<int>(devId);
    this->devId = devId;
    if (!modbusDevice) {
        LOG_WARN(kLogLabel) << "init master tcp error";
        return -1;
    }
    const QUrl url = QUrl::fromUserInput(ip + QLatin1Char(':') + QString::number(port));
    modbusDevice->setConnectionParameter(QModbusDevice::NetworkPortParameter, url.port());
    modbusDevice->setConnectionParameter(QModbusDevice::NetworkAddressParameter, url.host());
    if (!openLine()) {
        LOG_WARN(kLogLabel) << "init master tcp error";
        return -1;
    }
    this->enModbusTask = enModbusTask;
    if (enModbusTask) {
        modbusTaskTimer->start(kTaskPeriodMs);
    }
    LOG_INFO(kLogLabel) << "init master tcp successed";
    return 0;
}

// Every pending request, the one on the wire and the queued ones, ends with
// ReplyAbortedError: a later connectPort starts from an empty queue.
void ModbusPort::closePort()
{
    const QList<MB_DATA> pending = takePending();
    if (modbusDevice) {
        if (modbusTaskTimer->isActive()) {
            modbusTaskTimer->stop();
        }
        LOG_INFO(kLogLabel) << "modbus time stop";
        shutLine();
    }
    LOG_INFO(kLogLabel) << "closePort";
    endPending(pending, QModbusDevice::ReplyAbortedError);
}

void ModbusPort::setRepeatTimes(int times)
{
    if (!modbusDevice) {
        LOG_WARN(kLogLabel) << "setRepeatTimes err,modbusDevice is null.";
        return;
    }
    modbusDevice->setNumberOfRetries(times);
    LOG_INFO(kLogLabel) << "setRepeatTimes:" << times;
}

void ModbusPort::setBaud(int baud)
{
    if (!modbusDevice) {
        LOG_WARN(kLogLabel) << "setBaud err,modbusDevice is null.";
        return;
    }
    modbusDevice->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, baud);
    LOG_INFO(kLogLabel) << "setBaud:" << baud;
}

void ModbusPort::setParity(QSerialPort::Parity parity)
{
    if (!modbusDevice) {
        LOG_WARN(kLogLabel) << "setParity err,modbusDevice is null.";
        return;
    }
    modbusDevice->setConnectionParameter(QModbusDevice::SerialParityParameter, parity);
    LOG_INFO(kLogLabel) << "setParity:" << enumName(parity);
}

void ModbusPort::setStopBits(QSerialPort::StopBits stopBits)
{
    if (!modbusDevice) {
        LOG_WARN(kLogLabel) << "setStopBits err,modbusDevice is null.";
        return;
    }
    modbusDevice->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, stopBits);
    LOG_INFO(kLogLabel) << "setStopBits:" << enumName(stopBits);
}

QStringList ModbusPort::getAllSerialPortInfo()
{
    LOG_INFO(kLogLabel) << "getAllSerialPortInfo";
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        names << info.portName();
    }
    return names;
}

int ModbusPort::writeData(uchar devId, QModbusDataUnit::RegisterType reqType, int startAddress, ushort cnt,
                          QVector<quint16> data, QString mcuUid)
{
    LOG_INFO(kLogLabel) << QStringLiteral("req writeData,dev:%1,type:%2,sAddr:%3,cnt:%4")
                               .arg(devId)
                               .arg(static_cast<int>(reqType))
                               .arg(startAddress)
                               .arg(cnt);
    const QModbusDataUnit unit = requestUnit(reqType, startAddress, cnt, data);
    if (!enModbusTask) {
        return sendDirect(unit, 0, devId);
    }
    return addMbReqData(queuedRequest(unit, 0, devId, mcuUid));
}

int ModbusPort::readData(uchar devId, QModbusDataUnit::RegisterType reqType, int startAddress, ushort cnt,
                         QString mcuUid)
{
    LOG_INFO(kLogLabel) << QStringLiteral("req readData,dev:%1,type:%2,sAddr:%3,cnt:%4.")
                               .arg(devId)
                               .arg(static_cast<int>(reqType))
                               .arg(startAddress)
                               .arg(cnt);
    const QModbusDataUnit unit = requestUnit(reqType, startAddress, cnt, {});
    if (!enModbusTask) {
        return sendDirect(unit, 1, devId);
    }
    return addMbReqData(queuedRequest(unit, 1, devId, mcuUid));
}

int ModbusPort::writeHoldingReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid)
{
    return writeData(devId, QModbusDataUnit::HoldingRegisters, startAddress, cnt, data, mcuUid);
}

int ModbusPort::writeHoldingReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                                QString mcuUid)
{
    return writeData(devId, QModbusDataUnit::HoldingRegisters, startAddress, cnt, data, mcuUid);
}

int ModbusPort::readHoldingReg(int startAddress, ushort cnt, QString mcuUid)
{
    return readData(devId, QModbusDataUnit::HoldingRegisters, startAddress, cnt, mcuUid);
}

int ModbusPort::readHoldingReg(uchar devId, int startAddress, ushort cnt, QString mcuUid)
{
    return readData(devId, QModbusDataUnit::HoldingRegisters, startAddress, cnt, mcuUid);
}

int ModbusPort::writeCoils(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid)
{
    return writeData(devId, QModbusDataUnit::Coils, startAddress, cnt, data, mcuUid);
}

int ModbusPort::writeCoils(uchar devId, int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid)
{
    return writeData(devId, QModbusDataUnit::Coils, startAddress, cnt, data, mcuUid);
}

int ModbusPort::readCoils(int startAddress, ushort cnt, QString mcuUid)
{
    return readData(devId, QModbusDataUnit::Coils, startAddress, cnt, mcuUid);
}

int ModbusPort::readCoils(int startAddress, uchar devId, ushort cnt, QString mcuUid)
{
    return readData(devId, QModbusDataUnit::Coils, startAddress, cnt, mcuUid);
}

int ModbusPort::writeInputReg(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid)
{
    return writeData(devId, QModbusDataUnit::InputRegisters, startAddress, cnt, data, mcuUid);
}

int ModbusPort::writeInputReg(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                              QString mcuUid)
{
    return writeData(devId, QModbusDataUnit::InputRegisters, startAddress, cnt, data, mcuUid);
}

int ModbusPort::readInputReg(int startAddress, ushort cnt, QString mcuUid)
{
    return readData(devId, QModbusDataUnit::InputRegisters, startAddress, cnt, mcuUid);
}

int ModbusPort::readInputReg(int startAddress, uchar devId, ushort cnt, QString mcuUid)
{
    return readData(devId, QModbusDataUnit::InputRegisters, startAddress, cnt, mcuUid);
}

int ModbusPort::writeDiscreteIn(int startAddress, ushort cnt, QVector<quint16> data, QString mcuUid)
{
    return writeData(devId, QModbusDataUnit::DiscreteInputs, startAddress, cnt, data, mcuUid);
}

int ModbusPort::writeDiscreteIn(uchar devId, int startAddress, ushort cnt, QVector<quint16> data,
                                QString mcuUid)
{
    return writeData(devId, QModbusDataUnit::DiscreteInputs, startAddress, cnt, data, mcuUid);
}

int ModbusPort::readDiscreteIn(int startAddress, ushort cnt, QString mcuUid)
{
    return readData(devId, QModbusDataUnit::DiscreteInputs, startAddress, cnt, mcuUid);
}

int ModbusPort::readDiscreteIn(int startAddress, uchar devId, ushort cnt, QString mcuUid)
{
    return readData(devId, QModbusDataUnit::DiscreteInputs, startAddress, cnt, mcuUid);
}

// Refused on a closed port (nothing would ever send it) and beyond the bound
// (a caller that floods the port learns it at once).
int ModbusPort::addMbReqData(const MB_DATA &mbData)
{
    if (lineState == LineState::Closed) {
        LOG_WARN(kLogLabel) << queueLine("refused, the port is closed", mbData);
        return -1;
    }
    {
        QMutexLocker locker(&mbReqMutex);
        if (mbReqList.size() >= kMaxQueuedRequests) {
            locker.unlock();
            LOG_WARN(kLogLabel) << queueLine("refused, the queue is full", mbData);
            return -1;
        }
        mbReqList.append(mbData);
    }
    LOG_INFO(kLogLabel) << queueLine("addMbReqData", mbData);
    return 0;
}

bool ModbusPort::getMbReqNewData(MB_DATA &mbData)
{
    QMutexLocker locker(&mbReqMutex);
    if (mbReqList.isEmpty()) {
        return false;
    }
    mbData = mbReqList.takeFirst();
    LOG_INFO(kLogLabel) << queueLine("getMbReqNewData", mbData);
    return true;
}

MB_DATA ModbusPort::queuedRequest(const QModbusDataUnit &unit, int rw, uchar devId, const QString &mcuUid)
{
    MB_DATA mbData;
    mbData.mcuUid = mcuUid;
    mbData.rw = rw;
    mbData.err = 0;
    mbData.devId = devId;
    mbData.dataUnit = unit;
    return mbData;
}

// Direct mode keeps no queue: the record describes the last request sent.
int ModbusPort::sendDirect(const QModbusDataUnit &unit, int rw, uchar devId)
{
    QModbusReply *reply = nullptr;
    if (modbusDevice) {
        curMbData.dataUnit = unit;
        curMbData.rw = rw;
        curMbData.devId = devId;
        reply = send(curMbData);
    }
    if (reply && TrafficTap::isWatched()) {
        traffic.requestSent(curMbData, portName());
    }
    if (!reply) {
        if (rw == 0) {
            LOG_WARN(kLogLabel) << "writeData error:" << reply;
        } else {
            LOG_WARN(kLogLabel) << "Write response error" << reply;
        }
        return -1;
    }
    if (reply->isFinished()) {
        finishDirectReply(reply);
    } else {
        connect(reply, &QModbusReply::finished, this, &ModbusPort::rwFinishCb);
    }
    return 0;
}

void ModbusPort::modbusTaskSer()
{
    if (lineState != LineState::Ready) {
        return;
    }
    if (!modbusDevice) {
        LOG_WARN(kLogLabel) << "modbusTaskSer: modbusDevice is null";
        return;
    }
    if (!getMbReqNewData(curMbData)) {
        return;
    }
    QModbusReply *reply = sendCurrent();
    if (!reply) {
        LOG_WARN(kLogLabel) << "modbusTaskSer: read Write response error";
        completeCurrent(kRequestNotSentErr, {});
        return;
    }
    LOG_INFO(kLogLabel) << QStringLiteral("modbusTaskSer: read Write reply:%1").arg(reply->errorString());
    if (TrafficTap::isWatched()) {
        traffic.requestSent(curMbData, portName());
    }
    lineState = LineState::AwaitingReply;
    exchangeClock.start();
    if (reply->isFinished()) {
        // Nothing will ever signal this reply: report it now, so the request
        // still gets its one result and the port does not stay busy.
        finishReply(reply);
        return;
    }
    curReply = reply;
    connect(reply, &QModbusReply::finished, this, &ModbusPort::rwFinishCb);
}

QModbusReply *ModbusPort::send(const MB_DATA &request)
{
    if (request.rw == 0) {
        return isRegisterWrite(request)
                   ? modbusDevice->sendRawRequest(writeRegistersRequest(request.dataUnit), request.devId)
                   : modbusDevice->sendWriteRequest(request.dataUnit, request.devId);
    }
    if (request.rw == 1) {
        return modbusDevice->sendReadRequest(request.dataUnit, request.devId);
    }
    return nullptr;
}

QModbusReply *ModbusPort::sendCurrent()
{
    const QModbusDataUnit &unit = curMbData.dataUnit;
    if (curMbData.rw == 0) {
        QModbusReply *reply = send(curMbData);
        LOG_INFO(kLogLabel) << QStringLiteral("send MB WRITE:id%1,sAddr%2,cnt%3,")
                                   .arg(curMbData.devId)
                                   .arg(unit.startAddress())
                                   .arg(unit.valueCount());
        return reply;
    }
    if (curMbData.rw == 1) {
        LOG_INFO(kLogLabel) << QStringLiteral("send MB READ:id%1,sAddr%2,cnt%3")
                                   .arg(curMbData.devId)
                                   .arg(unit.startAddress())
                                   .arg(unit.valueCount());
        return send(curMbData);
    }
    return nullptr;
}

void ModbusPort::rwFinishCb()
{
    auto *reply = qobject_cast<QModbusReply *>(sender());
    if (!reply) {
        return;
    }
    if (reply == curReply) {
        finishReply(reply);
    } else {
        finishDirectReply(reply);
    }
}

// The line state is settled before the result goes out: a receiver may close
// or reconnect the port from inside the emission.
void ModbusPort::finishReply(QModbusReply *reply)
{
    if (reply == curReply) {
        curReply = nullptr;
    }
    const int err = exchangeError(*reply, curMbData);
    reportAnswer(*reply, err);
    // A time-out inside the exchange (even one the retry recovered from)
    // means an answer may still be on its way; so may the real answer when
    // this one belonged to another request.
    const bool lateAnswersPossible = exchangeClock.elapsed() >= modbusDevice->timeout() ||
                                     err == kReplyMismatchErr || err == QModbusDevice::UnknownError;
    if (lateAnswersPossible) {
        startSettling();
    } else {
        lineState = LineState::Ready;
    }
    const QVector<quint16> values = reply->result().values();
    reply->deleteLater();
    completeCurrent(err, values);
}

void ModbusPort::finishDirectReply(QModbusReply *reply)
{
    const int err = exchangeError(*reply, curMbData);
    reportAnswer(*reply, err);
    const QVector<quint16> values = reply->result().values();
    reply->deleteLater();
    completeCurrent(err, values);
}

// A successful read delivers exactly the requested count (checked against
// the reply before), a failed one nothing.
void ModbusPort::completeCurrent(int err, const QVector<quint16> &values)
{
    curMbData.err = err;
    const bool readSucceeded = err == QModbusDevice::NoError && curMbData.rw == 1;
    curMbData.readValues =
        readSucceeded ? values.mid(0, static_cast<int>(curMbData.dataUnit.valueCount())) : QVector<quint16>();
    reportResult(curMbData);
}

void ModbusPort::reportAnswer(const QModbusReply &reply, int err)
{
    if (TrafficTap::isWatched()) {
        traffic.answerReceived(reply, curMbData, err, portName());
    }
}

QString ModbusPort::portName() const
{
    return modbusDevice ? modbusDevice->connectionParameter(QModbusDevice::SerialPortNameParameter).toString()
                        : QString();
}

void ModbusPort::reportResult(const MB_DATA &record)
{
    const QModbusDataUnit &unit = record.dataUnit;
    if (record.err == QModbusDevice::NoError && record.rw == 1) {
        LOG_INFO(kLogLabel) << QStringLiteral("rwFinishCb read cnt:%1,sAddr:%2,")
                                   .arg(unit.valueCount())
                                   .arg(unit.startAddress());
    } else if (record.err == QModbusDevice::NoError) {
        LOG_INFO(kLogLabel) << QStringLiteral("rwFinishCb write cnt:%1,sAddr:%2\n")
                                   .arg(unit.valueCount())
                                   .arg(unit.startAddress());
    } else {
        LOG_WARN(kLogLabel) << QStringLiteral("rwFinishCb reply status:%1 cnt:%2,sAddr:%3\n")
                                   .arg(record.err)
                                   .arg(unit.valueCount())
                                   .arg(unit.startAddress());
    }
    LOG_INFO(kLogLabel) << "emit mbRwFinish_sig";
    emit mbRwFinish_sig(record, record.mcuUid);
}

// The toolkit's client keeps reading while it is idle and only clears what
// it holds right before it sends; a late answer that arrives once the next
// request is queued is paired with that request. So nothing is handed to the
// client until the line has been quiet for longer than a response time-out.
void ModbusPort::startSettling()
{
    lineState = LineState::Settling;
    const int quietMs = modbusDevice->timeout() * kSettleQuietPercentOfTimeout / 100;
    LOG_WARN(kLogLabel)
        << QStringLiteral("late answers possible, queue held until the line is quiet for %1 ms").arg(quietMs);
    settler->start(qobject_cast<QSerialPort *>(modbusDevice->device()), quietMs,
                   kSettleLimitInTimeouts * modbusDevice->timeout());
}

void ModbusPort::lineSettled(qint64 elapsedMs)
{
    if (lineState != LineState::Settling) {
        return;
    }
    LOG_INFO(kLogLabel) << QStringLiteral("line quiet again after %1 ms").arg(elapsedMs);
    lineState = LineState::Ready;
}

bool ModbusPort::openLine()
{
    if (!modbusDevice->connectDevice()) {
        return false;
    }
    lineState = LineState::Ready;
    return true;
}

// The request on the wire (if any) and the queued ones, in the order they
// were made; the queue is left empty.
QList<MB_DATA> ModbusPort::takePending()
{
    QList<MB_DATA> pending;
    if (lineState == LineState::AwaitingReply) {
        pending.append(curMbData);
    }
    QMutexLocker locker(&mbReqMutex);
    pending.append(mbReqList);
    mbReqList.clear();
    return pending;
}

// Closes the client with nobody listening to the replies it aborts: their
// requests are ended by the caller, each exactly once.
void ModbusPort::shutLine()
{
    settler->stop();
    if (curReply) {
        curReply->disconnect(this);
        curReply->deleteLater();
        curReply = nullptr;
    }
    lineState = LineState::Closed;
    modbusDevice->disconnectDevice();
}

void ModbusPort::endPending(const QList<MB_DATA> &pending, int err)
{
    for (MB_DATA record : pending) {
        record.err = err;
        reportResult(record);
    }
}

void ModbusPort::uartErr(QModbusDevice::Error err)
{
    LOG_WARN(kLogLabel) << QStringLiteral("uartErr: %1").arg(static_cast<int>(err));
    const bool lineFailed = err == QModbusDevice::ReadError || err == QModbusDevice::WriteError ||
                            err == QModbusDevice::ConnectionError;
    if (!lineFailed || lineFailurePending || lineState == LineState::Closed || !modbusDevice ||
        modbusDevice->state() != QModbusDevice::ConnectedState) {
        return;
    }
    // A serial line that went away (device unplugged, pseudo-terminal
    // closed) reports errors without end and the client never finishes the
    // reply on it. The line is closed instead, once the client has left its
    // own error handling.
    lineFailurePending = true;
    QPointer<QModbusRtuSerialMaster> failed(modbusDevice);
    QTimer::singleShot(0, this, [this, failed, err] {
        lineFailurePending = false;
        if (failed && failed == modbusDevice && lineState != LineState::Closed) {
            loseLine(err);
        }
    });
}

// Every request the line held ends with the line's error, the port is
// closed, and only then is the loss announced: whoever reacts to it finds
// nothing left over.
void ModbusPort::loseLine(int err)
{
    LOG_WARN(kLogLabel) << QStringLiteral("line lost: %1").arg(err);
    const QList<MB_DATA> pending = takePending();
    modbusTaskTimer->stop();
    shutLine();
    endPending(pending, err);
    emit lineLost_sig(err);
}
