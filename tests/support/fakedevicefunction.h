#pragma once

#include "prj/modbus/virmbfunction.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A device-function object with modules of its own, for testing what sits
// on the device functions without a port: it records every request and
// answers it as its module is set up to, through the signals the real ones
// emit. With automatic answers off, the test forges every result itself.
class FakeDeviceFunction : public VirMbFunction
{
    Q_OBJECT

public:
    struct Module
    {
        DEV_COMM_DATA_A000 information;
        UART_CONF uart;
        CAN_CONF can;
        ETH_CONF eth;
        MQTT_CONF mqtt;
        // The module works on one exchange at a time, this long each;
        // the exchanges of a request (four for MQTT, a write's commit) queue.
        int exchangeMs = 0;
        int unansweredRequests = 0;       // the next requests go unanswered
        int requestsBeforeVanishing = -1; // then it answers nothing more; -1 never
        bool keepsWrites = true;          // false: a write is acknowledged, the old values kept
    };

    struct Sent
    {
        QString call; // "readUartConf", "writeMqttConf", "restartDev", ...
        QString uid;
        qint64 atMs;
    };

    FakeDeviceFunction();

    bool answersAutomatically = true;
    QVector<Sent> sent;

    // A module with that uid (24 hex digits), of the model and interfaces given.
    Module &addModule(const QString &uid, quint32 interfaceMask);
    Module &module(const QString &uid);
    // The calls made to the module, in order.
    QStringList callsTo(const QString &uid) const;

    // A result as the dispatcher would report it; for a command-register
    // write, commandWord is the word it carried.
    void forge(int err, EFUNC func, const QString &uid, quint16 commandWord = 0);
    void forgeExchangeEnd(const QString &uid);

    int readUartConf(QString mcuUid) override;
    int readEthConf(QString mcuUid) override;
    int readMqttConf(QString mcuUid) override;
    int readCanConf(QString mcuUid) override;
    int readDevCommData(QString mcuUid) override;
    int writeUartConf(UART_CONF conf, QString mcuUid) override;
    int writeEthConf(ETH_CONF conf, QString mcuUid) override;
    int writeMqttConf(MQTT_CONF conf, QString mcuUid) override;
    int writeCanConf(CAN_CONF conf, QString mcuUid) override;
    int commitConf(QString mcuUid) override;
    int restartDev(QString mcuUid) override;

private:
    // One exchange of a request: what the module does when it ends.
    using Exchange = std::function<void(Module &module)>;

    int take(const QString &call, const QString &uid, const QVector<Exchange> &exchanges);
    QString moduleFor(const QString &uid) const;
    void answerResult(int err, EFUNC func, void *pData, const QString &uid);

    QHash<QString, Module> modules;
    QHash<QString, qint64> busyUntilMs;
    QElapsedTimer clock;
};
