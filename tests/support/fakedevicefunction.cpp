/*
 * Plays the device functions from modules held in memory. Each read, write or command passes
 * take() a list of exchanges; take() logs the call, decides whether the module answers and sets
 * one timer for each exchange. When a timer fires, sigExchangeFinished goes out first, then the
 * exchange does its work, which may change the module and emit sigMbRwAnalysisFinish. Nothing is
 * answered without a running event loop, except what a test sends through forge() and
 * forgeExchangeEnd().
 */
#include "fakedevicefunction.h"

#include <QTimer>

FakeDeviceFunction::FakeDeviceFunction()
{
    // Sent::atMs and busyUntilMs both count from this moment, so the clock must run before the
    // first request.
    clock.start();
}

// Adding a uid a second time replaces its module with a fresh one. The uid is kept as the key
// exactly as written, so later requests must spell it the same way.
FakeDeviceFunction::Module &FakeDeviceFunction::addModule(const QString &uid, quint32 interfaceMask)
{
    Module fresh;
    fresh.information.interfaceMask = interfaceMask;
    bool ok = false;
    // Each word takes eight hex digits, so "0000000a0000000b0000000c" gives 10, 11 and 12.
    fresh.information.uid0 = uid.mid(0, 8).toUInt(&ok, 16);
    fresh.information.uid1 = uid.mid(8, 8).toUInt(&ok, 16);
    fresh.information.uid2 = uid.mid(16, 8).toUInt(&ok, 16);
    fresh.uart.baud = 9600;
    fresh.uart.devAddr = 1;
    fresh.uart.stopBits = 1;
    fresh.uart.protocol = 1;
    fresh.can.protocol = 1;
    fresh.can.devAddr = 1;
    fresh.can.baudKbps = 250;
    fresh.eth.ipAddr = 0x0A01A8C0; // 192.168.1.10
    fresh.eth.netMask = 0x00FFFFFF;
    fresh.eth.gateway = 0x0101A8C0;
    fresh.eth.curIpAddr = fresh.eth.ipAddr;
    modules.insert(uid, fresh);
    return modules[uid];
}

// An unknown uid is added here with a default Module. From then on it counts as present, which
// also stops the all-ones uid from resolving once there are two.
FakeDeviceFunction::Module &FakeDeviceFunction::module(const QString &uid)
{
    return modules[uid];
}

QStringList FakeDeviceFunction::callsTo(const QString &uid) const
{
    QStringList calls;
    for (const Sent &request : sent) {
        // Compares the uid as it was requested: calls made with the all-ones uid are listed under
        // that one, not under the module they reached.
        if (request.uid == uid) {
            calls << request.call;
        }
    }
    return calls;
}

// Emits at once, without timers and without touching the log. A command result carries its word
// even when err is not 0; any other failed result carries a null record, and so does a function
// without a case below, such as a write.
void FakeDeviceFunction::forge(int err, EFUNC func, const QString &uid, quint16 commandWord)
{
    if (func == W_DEV_CMD_V1) {
        MB_DATA command;
        command.rw = 0;
        command.err = err;
        command.dataUnit = QModbusDataUnit(QModbusDataUnit::HoldingRegisters,
                                           regTable[REG_DEV_CMD].startAddress, QVector<quint16>{commandWord});
        emit sigMbRwAnalysisFinish(err, func, &command, uid);
        return;
    }
    // This is a copy, and the record pointer leads into it, so a receiver must take what it needs
    // before its slot returns. The uid is looked up as given, without moduleFor(); an unknown one
    // yields default values and adds no module.
    Module found = modules.value(uid);
    void *record = nullptr;
    switch (func) {
    case R_UART_CONF_V1:
        record = &found.uart;
        break;
    case R_CAN_CONF_V1:
        record = &found.can;
        break;
    case R_ETH_CONF_V1:
        record = &found.eth;
        break;
    case R_MQTT_CONF_V1:
        record = &found.mqtt;
        break;
    case R_DEV_COMM_DATA_A000_V1:
        record = err == 0 ? &found.information : nullptr;
        break;
    default:
        break;
    }
    emit sigMbRwAnalysisFinish(err, func, err == 0 ? record : nullptr, uid);
}

void FakeDeviceFunction::forgeExchangeEnd(const QString &uid)
{
    emit sigExchangeFinished(uid);
}

// The module takes the request's exchanges up one after the other, after
// those it has in hand; each one's end is reported, then what it does.
int FakeDeviceFunction::take(const QString &call, const QString &uid, const QVector<Exchange> &exchanges)
{
    const qint64 now = clock.elapsed();
    // Logged before any check, so requests that stay unanswered are in the list too. They also
    // return 0, and the caller sees no difference until the answer fails to come.
    sent.append({call, uid, now});
    const QString key = moduleFor(uid);
    if (!answersAutomatically || key.isEmpty()) {
        return 0;
    }
    Module &target = modules[key];
    // Both counters drop on the same request. With requestsBeforeVanishing 2 and
    // unansweredRequests 1, the first request is silent, the second is answered and the third and
    // later ones get nothing. The initial -1 passes both tests and never counts down.
    if (target.requestsBeforeVanishing == 0) {
        return 0;
    }
    if (target.requestsBeforeVanishing > 0) {
        --target.requestsBeforeVanishing;
    }
    if (target.unansweredRequests > 0) {
        --target.unansweredRequests;
        return 0;
    }
    // Work starts now or when the module is free, whichever is later. At 100 ms an exchange, two
    // exchanges asked at 0 end at 100 and 200; a single one asked at 50 then ends at 300, so its
    // timer runs 250 ms.
    qint64 endsAt = qMax(now, busyUntilMs.value(key));
    for (const Exchange &exchange : exchanges) {
        endsAt += target.exchangeMs;
        // Even with exchangeMs 0 the answer comes from the event loop, not from inside the
        // request. The module is looked up again by key when the timer fires, so settings changed
        // in between count, and no reference into the hash is held meanwhile.
        QTimer::singleShot(static_cast<int>(endsAt - now), this, [this, key, uid, exchange]() {
            emit sigExchangeFinished(uid);
            exchange(modules[key]);
        });
    }
    busyUntilMs.insert(key, endsAt);
    return 0;
}

// The module a request reaches: the one with the uid, or for the all-ones
// uid the only one there is (a serial line's module).
QString FakeDeviceFunction::moduleFor(const QString &uid) const
{
    // An exact match wins. The all-ones uid with no module, or with several, gives an empty key,
    // which take() treats as nobody there.
    if (modules.contains(uid)) {
        return uid;
    }
    if (uid == QLatin1String("ffffffffffffffffffffffff") && modules.size() == 1) {
        return modules.constBegin().key();
    }
    return QString();
}

void FakeDeviceFunction::answerResult(int err, EFUNC func, void *pData, const QString &uid)
{
    emit sigMbRwAnalysisFinish(err, func, pData, uid);
}

int FakeDeviceFunction::readUartConf(QString mcuUid)
{
    return take(QStringLiteral("readUartConf"), mcuUid, {[this, mcuUid](Module &m) {
                    // Copied when the exchange ends, not when the read was asked for, so a read
                    // queued behind a write reports the written values.
                    UART_CONF copy = m.uart;
                    answerResult(0, R_UART_CONF_V1, &copy, mcuUid);
                }});
}

int FakeDeviceFunction::readEthConf(QString mcuUid)
{
    return take(QStringLiteral("readEthConf"), mcuUid, {[this, mcuUid](Module &m) {
                    ETH_CONF copy = m.eth;
                    answerResult(0, R_ETH_CONF_V1, &copy, mcuUid);
                }});
}

int FakeDeviceFunction::readMqttConf(QString mcuUid)
{
    const Exchange silent = [](Module &) {};
    // Three exchanges only report their end; the fourth brings the whole record. At 50 ms each, an
    // idle module answers after 200 ms.
    return take(QStringLiteral("readMqttConf"), mcuUid, {silent, silent, silent, [this, mcuUid](Module &m) {
                                                             MQTT_CONF copy = m.mqtt;
                                                             answerResult(0, R_MQTT_CONF_V1, &copy, mcuUid);
                                                         }});
}

int FakeDeviceFunction::readCanConf(QString mcuUid)
{
    return take(QStringLiteral("readCanConf"), mcuUid, {[this, mcuUid](Module &m) {
                    CAN_CONF copy = m.can;
                    answerResult(0, R_CAN_CONF_V1, &copy, mcuUid);
                }});
}

int FakeDeviceFunction::readDevCommData(QString mcuUid)
{
    // Labelled with the uid the module reports, as the dispatcher does.
    return take(QStringLiteral("readDevCommData"), mcuUid, {[this](Module &m) {
                    // A request to the all-ones uid is therefore answered under the module's own
                    // uid, while the other reads repeat the uid they were asked with.
                    DEV_COMM_DATA_A000 copy = m.information;
                    answerResult(0, R_DEV_COMM_DATA_A000_V1, &copy,
                                 uidWordsToString(copy.uid0, copy.uid1, copy.uid2));
                }});
}

int FakeDeviceFunction::writeUartConf(UART_CONF conf, QString mcuUid)
{
    // The encoder's form: stop bits 0 for one, else two; a read gives the count.
    conf.stopBits = conf.stopBits == 0 ? 1 : 2;
    // The exchange copies conf here, so the stop bits have to be converted before this point.
    return take(QStringLiteral("writeUartConf"), mcuUid,
                {[this, mcuUid, conf](Module &m) {
                     if (m.keepsWrites) {
                         m.uart = conf;
                     }
                     answerResult(0, W_UART_CONF_V1, nullptr, mcuUid);
                 },
                 [this, mcuUid](Module &) { forge(0, W_DEV_CMD_V1, mcuUid, COMMIT_CMD); }});
}

int FakeDeviceFunction::writeEthConf(ETH_CONF conf, QString mcuUid)
{
    return take(QStringLiteral("writeEthConf"), mcuUid,
                {[this, mcuUid, conf](Module &m) {
                     if (m.keepsWrites) {
                         // The address in use stays the module's own: curIpAddr from the caller is
                         // dropped, and a changed ipAddr does not show in it.
                         const quint32 current = m.eth.curIpAddr;
                         m.eth = conf;
                         m.eth.curIpAddr = current;
                     }
                     answerResult(0, W_ETH_CONF_V1, nullptr, mcuUid);
                 },
                 [this, mcuUid](Module &) { forge(0, W_DEV_CMD_V1, mcuUid, COMMIT_CMD); }});
}

int FakeDeviceFunction::writeMqttConf(MQTT_CONF conf, QString mcuUid)
{
    const Exchange silent = [](Module &) {};
    // Five exchanges: three silent ones, the one that stores and acknowledges, and the commit. At
    // 50 ms each the acknowledgement comes at 200 ms and the commit at 250.
    return take(QStringLiteral("writeMqttConf"), mcuUid,
                {silent, silent, silent,
                 [this, mcuUid, conf](Module &m) {
                     if (m.keepsWrites) {
                         m.mqtt = conf;
                     }
                     answerResult(0, W_MQTT_CONF_V1, nullptr, mcuUid);
                 },
                 [this, mcuUid](Module &) { forge(0, W_DEV_CMD_V1, mcuUid, COMMIT_CMD); }});
}

int FakeDeviceFunction::writeCanConf(CAN_CONF conf, QString mcuUid)
{
    return take(QStringLiteral("writeCanConf"), mcuUid,
                {[this, mcuUid, conf](Module &m) {
                     if (m.keepsWrites) {
                         m.can = conf;
                     }
                     answerResult(0, W_CAN_CONF_V1, nullptr, mcuUid);
                 },
                 [this, mcuUid](Module &) { forge(0, W_DEV_CMD_V1, mcuUid, COMMIT_CMD); }});
}

int FakeDeviceFunction::commitConf(QString mcuUid)
{
    return take(QStringLiteral("commitConf"), mcuUid,
                {[this, mcuUid](Module &) { forge(0, W_DEV_CMD_V1, mcuUid, COMMIT_CMD); }});
}

// Only the command's result is reported; the module keeps its values and counters.
int FakeDeviceFunction::restartDev(QString mcuUid)
{
    return take(QStringLiteral("restartDev"), mcuUid,
                {[this, mcuUid](Module &) { forge(0, W_DEV_CMD_V1, mcuUid, RESTART_CMD); }});
}
