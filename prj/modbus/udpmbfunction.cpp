#include "udpmbfunction.h"

#include "llog.h"

namespace {
const char kLogLabel[] = "UdPMbFunction";
// The search is a read of the whole device-information block at device 1.
const int kSearchStart = 0xA000;
const ushort kSearchCount = 35;
const uchar kSearchDevId = 1;
} // namespace

UdPMbFunction::UdPMbFunction(QObject *parent) : VirMbFunction(parent)
{
    LOG_INFO(kLogLabel) << "create UdPMbFunction.";
    port = new ModbusPortForUdpBroadcast(nullptr);
    connect(port, SIGNAL(mbRwFinish_sig(MB_DATA, QString)), this,
            SLOT(slotMbOriRwFinishCb(MB_DATA, QString)));
}

UdPMbFunction::~UdPMbFunction()
{
    port->closePort();
    delete port;
    port = nullptr;
}

QByteArray UdPMbFunction::buildSearchFrame(QString mcuUid)
{
    bool ok = false;
    const QByteArray uidBytes = mcuUidToBytes(mcuUid, &ok);
    if (!ok) {
        return QByteArray();
    }
    return ModbusPortForUdpBroadcast::buildRequestDatagram(
        uidBytes, getMbOriCommDataReadHoldingReg(kSearchStart, kSearchCount, kSearchDevId));
}

void UdPMbFunction::searchDevByEth(QString mcuUid)
{
    LOG_INFO(kLogLabel) << "searchDevByEth";
    const QByteArray frame = buildSearchFrame(mcuUid);
    port->sendBroadcast(frame.constData(), frame.size(), ModbusPortForUdpBroadcast::kModulePort);
}

int UdPMbFunction::readBlock(int blockIndex, const QString &mcuUid)
{
    const REG_BLOCK &block = regTable[blockIndex];
    return port->readHoldingReg(block.startAddress, block.regCount, mcuUid);
}

int UdPMbFunction::writeBlock(int blockIndex, const QVector<quint16> &values, const QString &mcuUid)
{
    const REG_BLOCK &block = regTable[blockIndex];
    return port->writeHoldingReg(block.startAddress, block.regCount, values, mcuUid);
}

int UdPMbFunction::writeCommand(quint16 command, const QString &mcuUid)
{
    return writeBlock(REG_DEV_CMD, QVector<quint16>{command}, mcuUid);
}

int UdPMbFunction::readUartConf(QString mcuUid)
{
    return readBlock(REG_UART_CONF, mcuUid);
}

int UdPMbFunction::readEthConf(QString mcuUid)
{
    return readBlock(REG_ETH_CONF, mcuUid);
}

int UdPMbFunction::readMqttConf(QString mcuUid)
{
    // Blocks 4 and 5 are decoded by the server type that block 3 brings, so
    // the four reads go out in block order.
    readBlock(REG_MQTT_CONF_1, mcuUid);
    readBlock(REG_MQTT_CONF_2, mcuUid);
    readBlock(REG_MQTT_CONF_3, mcuUid);
    return readBlock(REG_MQTT_CONF_4, mcuUid);
}

int UdPMbFunction::readCanConf(QString mcuUid)
{
    return readBlock(REG_CAN_CONF, mcuUid);
}

int UdPMbFunction::readDevCommData(QString mcuUid)
{
    searchDevByEth(mcuUid);
    return 0;
}

int UdPMbFunction::writeUartConf(UART_CONF conf, QString mcuUid)
{
    writeBlock(REG_UART_CONF, uartConfToRegs(conf), mcuUid);
    return commitConf(mcuUid);
}

int UdPMbFunction::writeEthConf(ETH_CONF conf, QString mcuUid)
{
    writeBlock(REG_ETH_CONF, ethConfToRegs(conf), mcuUid);
    return commitConf(mcuUid);
}

int UdPMbFunction::writeMqttConf(MQTT_CONF conf, QString mcuUid)
{
    const QVector<QVector<quint16>> blocks = mqttConfToRegs(conf);
    const int firstBlock = REG_MQTT_CONF_1;
    for (int k = 0; k < blocks.size(); ++k) {
        writeBlock(firstBlock + k, blocks.at(k), mcuUid);
    }
    return commitConf(mcuUid);
}

int UdPMbFunction::writeCanConf(CAN_CONF conf, QString mcuUid)
{
    writeBlock(REG_CAN_CONF, canConfToRegs(conf), mcuUid);
    return commitConf(mcuUid);
}

int UdPMbFunction::commitConf(QString mcuUid)
{
    return writeCommand(COMMIT_CMD, mcuUid);
}

int UdPMbFunction::restartDev(QString mcuUid)
{
    return writeCommand(RESTART_CMD, mcuUid);
}
