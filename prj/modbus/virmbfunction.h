#pragma once

#include "comm/lib/modbus/virmodbusport.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <deque>
#include <map>
#include <memory>

// ---- The module's register map -------------------------------------------

struct REG_BLOCK
{
    quint16 startAddress;
    quint16 regCount;
};

// Indexes into VirMbFunction::regTable.
enum REG_BLOCK_INDEX {
    REG_UART_CONF = 0,
    REG_ETH_CONF,
    REG_CAN_CONF,
    REG_MQTT_CONF_1,
    REG_MQTT_CONF_2,
    REG_MQTT_CONF_3,
    REG_MQTT_CONF_4,
    REG_DEV_COMM_DATA_A000,
    REG_DEV_CMD,
    REG_BLOCK_COUNT
};

// Words for the command register: a commit closes every configuration write,
// a restart makes the committed settings take effect.
const quint16 COMMIT_CMD = 0x5A51;
const quint16 RESTART_CMD = 0x5AA2;

// Register 1 of the device-information block: the letters "YV".
const quint16 DEV_COMM_DATA_SIGNATURE = 0x5956;

// ---- Configuration records -----------------------------------------------

struct UART_CONF
{
    qint32 baud = 0;
    quint32 devAddr : 8;
    quint32 stopBits : 2; // a decoded record holds the count (1 or 2); the encoder reads 0 as one, else two
    quint32 parity : 2;   // 0 none, 1 odd, 2 even
    quint32 protocol : 3; // 0 ZT-ASCII, 1 MODBUS-RTU
    quint32 asciiAutoSend : 2;
    qint32 asciiAutoSendMs = 0;

    UART_CONF() : devAddr(0), stopBits(0), parity(0), protocol(0), asciiAutoSend(0) {}
};

struct ETH_CONF
{
    quint8 dhcp : 1;
    quint8 ethProtocol : 3;
    quint32 ipAddr = 0; // lowest byte is the first dotted octet
    quint32 netMask = 0;
    quint32 gateway = 0;
    quint32 dns1 = 0;
    quint32 dns2 = 0;
    quint32 curIpAddr = 0; // read only

    ETH_CONF() : dhcp(0), ethProtocol(0) {}
};

struct CAN_CONF
{
    quint16 protocol = 0;
    quint16 devAddr = 0;
    quint16 baudKbps = 0;
};

struct MQTT_CONF
{
    bool enable = false;
    qint32 pubMode = 0;
    float intervalSec = 60.0f;
    QString pubTopic = QStringLiteral("ZT");
    QString subTopic = QStringLiteral("ZT");
    qint32 mqttType = 0; // 0 generic broker, 1 Aliyun
    QString serverAddr;
    quint16 serverPort = 1883;
    QString userName;
    QString password;
    QString clientId;
    QString productKey;
    QString deviceName;
    QString deviceSecret;
};

struct DEV_COMM_DATA_A000
{
    char model[16] = {};
    quint16 layoutVer = 0;
    quint32 info11 = 0;
    quint16 info13 = 0;
    quint32 info14 = 0;
    quint32 interfaceMask = 0; // which interfaces the module has, in these bits:
    static constexpr quint32 kSerialInterfaceBits = 0x0F;
    static constexpr quint32 kCanInterfaceBits = 0x70;
    static constexpr quint32 kEthernetInterfaceBit = 0x80;
    quint32 info18 = 0;
    quint16 info20 = 0;
    quint16 info21 = 0;
    quint32 info24 = 0;
    quint32 uid0 = 0;
    quint32 uid1 = 0;
    quint32 uid2 = 0;
    quint64 mac = 0; // 48 bits
};

// ---- Device functions ----------------------------------------------------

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
