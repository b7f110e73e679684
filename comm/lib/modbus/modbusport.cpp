#include "modbusport.h"

#include "llog.h"

#include <QMetaEnum>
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
} // namespace

ModbusPort::ModbusPort(QObject *parent) : VirModbusPort(parent)
{
    qRegisterMetaType<QModbusDataUnit::RegisterType>("QModbusDataUnit::RegisterType");
    qRegisterMetaType<QVector<quint16>>("QVector<quint16>");
    modbusTaskTimer = new QTimer();
    modbusTaskTimer->setSingleShot(false);
    modbusTaskTimer->setInterval(kTaskPeriodMs);
    connect(modbusTaskTimer, &QTimer::timeout, this, &ModbusPort::modbusTaskSer);
    LOG_INFO(kLogLabel) << "create modbus port.";
}

ModbusPort::~ModbusPort()
{
    modbusTaskTimer->stop();
    delete modbusTaskTimer;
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

int ModbusPort::connectPort(QString portName, int baud, uchar devId, QSerialPort::Parity parity,
                            QSerialPort::StopBits stopBits, int commTimeOver, bool enModbusTask)
{
    LOG_INFO(kLogLabel) << "connectPort" << portName << baud << static_cast<int>(devId) << enumName(parity)
                        << enumName(stopBits) << commTimeOver;
    if (modbusDevice) {
        modbusTaskTimer->stop();
        dropDevice();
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
    if (!modbusDevice->connectDevice()) {
        LOG_WARN(kLogLabel) << "init master Serial error";
        return -1;
    }
    this->enModbusTask = enModbusTask;
    if (enModbusTask) {
        modbusTaskTimer->start(kTaskPeriodMs);
    }
    LOG_INFO(kLogLabel) << "init master Serial successed";
    return 0;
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
    if (!modbusDevice->connectDevice()) {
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

void ModbusPort::closePort()
{
    if (modbusDevice) {
        if (modbusTaskTimer->isActive()) {
            modbusTaskTimer->stop();
        }
        LOG_INFO(kLogLabel) << "modbus time stop";
        modbusDevice->disconnectDevice();
        // The client aborts its pending reply when it disconnects; one it
        // left open would never finish and would keep the port busy.
        abortCurrent(QModbusDevice::ReplyAbortedError);
    }
    LOG_INFO(kLogLabel) << "closePort";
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
    addMbReqData(queuedRequest(unit, 0, devId, mcuUid));
    return 0;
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
    addMbReqData(queuedRequest(unit, 1, devId, mcuUid));
    return 0;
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

void ModbusPort::addMbReqData(MB_DATA mbData)
{
    mbReqMutex.lock();
    mbReqList.append(mbData);
    mbReqMutex.unlock();
    LOG_INFO(kLogLabel) << queueLine("addMbReqData", mbData);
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
        reply = rw == 0 ? modbusDevice->sendWriteRequest(unit, devId)
                        : modbusDevice->sendReadRequest(unit, devId);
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
        reply->deleteLater();
    } else {
        connect(reply, &QModbusReply::finished, this, &ModbusPort::rwFinishCb);
    }
    return 0;
}

void ModbusPort::modbusTaskSer()
{
    if (mbBusy) {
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
        return;
    }
    LOG_INFO(kLogLabel) << QStringLiteral("modbusTaskSer: read Write reply:%1").arg(reply->errorString());
    mbBusy = true;
    if (reply->isFinished()) {
        // Nothing will ever signal this reply: report it now, so the request
        // still gets its one result and the port does not stay busy.
        finishReply(reply);
        return;
    }
    curReply = reply;
    connect(reply, &QModbusReply::finished, this, &ModbusPort::rwFinishCb);
}

QModbusReply *ModbusPort::sendCurrent()
{
    const QModbusDataUnit &unit = curMbData.dataUnit;
    if (curMbData.rw == 0) {
        QModbusReply *reply = modbusDevice->sendWriteRequest(unit, curMbData.devId);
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
        return modbusDevice->sendReadRequest(unit, curMbData.devId);
    }
    return nullptr;
}

void ModbusPort::rwFinishCb()
{
    auto *reply = qobject_cast<QModbusReply *>(sender());
    if (!reply) {
        mbBusy = false;
        return;
    }
    finishReply(reply);
}

void ModbusPort::finishReply(QModbusReply *reply)
{
    if (reply == curReply) {
        curReply = nullptr;
    }
    // A receiver may reconnect the port from inside the emission, which
    // deletes the old client and this reply with it.
    QPointer<QModbusReply> guard(reply);
    completeCurrent(reply->error(), reply->result());
    if (guard) {
        guard->deleteLater();
    }
}

void ModbusPort::completeCurrent(int err, const QModbusDataUnit &result)
{
    curMbData.err = err;
    if (err == QModbusDevice::NoError && curMbData.rw == 1) {
        const int count = static_cast<int>(result.valueCount());
        curMbData.readValues = QVector<quint16>(count, 0);
        for (int i = 0; i < count && i < result.values().size(); ++i) {
            curMbData.readValues[i] = result.values().at(i);
        }
        LOG_INFO(kLogLabel) << QStringLiteral("rwFinishCb read cnt:%1,sAddr:%2,")
                                   .arg(result.valueCount())
                                   .arg(result.startAddress());
    } else if (err == QModbusDevice::NoError) {
        LOG_INFO(kLogLabel) << QStringLiteral("rwFinishCb write cnt:%1,sAddr:%2\n")
                                   .arg(result.valueCount())
                                   .arg(result.startAddress());
    } else {
        LOG_WARN(kLogLabel) << QStringLiteral("rwFinishCb reply status:%1 cnt:%2,sAddr:%3\n")
                                   .arg(err)
                                   .arg(result.valueCount())
                                   .arg(result.startAddress());
    }
    LOG_INFO(kLogLabel) << "emit mbRwFinish_sig";
    emit mbRwFinish_sig(curMbData, curMbData.mcuUid);
    mbBusy = false;
}

// Finishes the reply on the wire with err when the client will not: it is
// detached first so it cannot be reported twice.
void ModbusPort::abortCurrent(int err)
{
    if (!curReply) {
        return;
    }
    QModbusReply *reply = curReply;
    curReply = nullptr;
    reply->disconnect(this);
    completeCurrent(err, curMbData.dataUnit);
}

void ModbusPort::dropDevice()
{
    modbusDevice->disconnectDevice();
    abortCurrent(QModbusDevice::ReplyAbortedError);
    delete modbusDevice;
    modbusDevice = nullptr;
}

void ModbusPort::uartErr(QModbusDevice::Error err)
{
    LOG_WARN(kLogLabel) << QStringLiteral("uartErr: %1").arg(static_cast<int>(err));
    const bool lineFailed = err == QModbusDevice::ReadError || err == QModbusDevice::WriteError ||
                            err == QModbusDevice::ConnectionError;
    if (!lineFailed || lineLost || !modbusDevice || modbusDevice->state() != QModbusDevice::ConnectedState) {
        return;
    }
    // A serial line that went away (device unplugged, pseudo-terminal
    // closed) reports errors without end and the client never finishes the
    // reply on it. The line is closed instead, once the client has left its
    // own error handling; the request on the wire is reported with the error.
    lineLost = true;
    QPointer<QModbusRtuSerialMaster> failed(modbusDevice);
    QTimer::singleShot(0, this, [this, failed, err] {
        lineLost = false;
        if (failed && failed == modbusDevice) {
            abortCurrent(err);
            closePort();
        }
    });
}
