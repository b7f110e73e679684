#pragma once

#include "comm/lib/modbus/virmodbusport.h"
#include "prj/modbus/moduleregisters.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <deque>
#include <map>
#include <memory>

// Base of the device-function layer: the register table, the encoders and the
// dispatcher that turns finished exchanges into typed results. Subclasses bind
// the device functions to a transport.
class VirMbFunction : public QObject
{
    Q_OBJECT

public:
    enum EFUNC {
        R_UART_CONF_V1 = 0,
        R_ETH_CONF_V1 = 1,
        R_MQTT_CONF_V1 = 2,
        R_CAN_CONF_V1 = 3,
        W_UART_CONF_V1 = 4,
        W_ETH_CONF_V1 = 5,
        W_MQTT_CONF_V1 = 6,
        W_CAN_CONF_V1 = 7,
        R_DEV_COMM_DATA_A000_V1 = 8,
        W_DEV_CMD_V1 = 9,
    };
    Q_ENUM(EFUNC)

    // MQTT records under assembly kept at most; the oldest gives way.
    static constexpr int kMaxMqttRecords = 10000;

    explicit VirMbFunction(QObject *parent = nullptr);
    ~VirMbFunction() override;

    QVector<quint16> uartConfToRegs(UART_CONF conf);
    QVector<quint16> ethConfToRegs(ETH_CONF conf);
    QVector<quint16> canConfToRegs(CAN_CONF conf);
    QVector<QVector<quint16>> mqttConfToRegs(MQTT_CONF conf);

    UART_CONF decodedUartConf;
    // Where each block lives, by REG_BLOCK_INDEX; the same for every module.
    static constexpr REG_BLOCK regTable[REG_BLOCK_COUNT] = {{0x0515, 10},  {0xA100, 27},  {0xA200, 4},
                                                            {0xA300, 15},  {0xA400, 120}, {0xA500, 120},
                                                            {0xA600, 120}, {0xA000, 35},  {0x051F, 1}};

public slots:
    virtual int readUartConf(QString mcuUid);
    virtual int readEthConf(QString mcuUid);
    virtual int readMqttConf(QString mcuUid);
    virtual int readCanConf(QString mcuUid);
    virtual int readDevCommData(QString mcuUid);
    virtual int writeUartConf(UART_CONF conf, QString mcuUid);
    virtual int writeEthConf(ETH_CONF conf, QString mcuUid);
    virtual int writeMqttConf(MQTT_CONF conf, QString mcuUid);
    virtual int writeCanConf(CAN_CONF conf, QString mcuUid);
    virtual int commitConf(QString mcuUid);
    virtual int restartDev(QString mcuUid);

    void slotMbOriRwFinishCb(MB_DATA curMbData, QString mcuUid);

    // Drops the MQTT records under assembly: a new connection starts clean.
    static void forgetModules();

signals:
    // pData points at a record of the type func names and is valid only while
    // the signal is delivered; receivers copy what they keep.
    void sigMbRwAnalysisFinish(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid);
    // One exchange with the module ended (answered, or given up by the
    // port), typed result or not: a module working through its requests one
    // at a time is free for the next one from here.
    void sigExchangeFinished(QString mcuUid);

protected:
    void dealMbROriFinish(MB_DATA curMbData, QString mcuUid);
    void dealMbWOriFinish(MB_DATA curMbData, QString mcuUid);

private:
    int blockAtStart(quint16 start, int excludedBlock) const;
    void emitResult(int err, EFUNC func, void *pData, const QString &mcuUid, int mqttBlockTag = 0);
    void dealDevCommDataRead(const MB_DATA &curMbData, const QString &mcuUid);
    void dealMqttRead(int blockIndex, const MB_DATA &curMbData, const QString &mcuUid);
    static MQTT_CONF &freshMqttRecord(const QString &mcuUid);

    // The MQTT records under assembly across blocks 3 to 6, one per module
    // uid and shared by every device-function object. Keyed by uid because
    // the answers of many modules on one segment interleave: a single record
    // would mix one module's texts into another's. A record is reset at each
    // accepted first block of its module and stays readable until then, or
    // until kMaxMqttRecords younger records have made it give way (a module
    // reads its four blocks in one go, so only a flood gets that far).
    static std::map<QString, std::unique_ptr<MQTT_CONF>> curMqttConf;
    // The uids of curMqttConf, oldest record first.
    static std::deque<QString> mqttRecordOrder;
};
