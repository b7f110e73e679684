#pragma once

#include <QString>
#include <QtGlobal>

// The module's register map and the typed records of its configuration
// blocks, as the device functions decode and encode them. Plain values:
// documents use them without the device functions.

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
