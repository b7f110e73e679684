#include "uartmbfunction.h"

#include "llog.h"

namespace {
const char kLogLabel[] = "UartMbFunction";
}

UartMbFunction::UartMbFunction(QObject *parent) : VirMbFunction(parent)
{
    LOG_INFO(kLogLabel) << "create UartMbFunction.";
    port = new ModbusPort();
    connect(port, SIGNAL(mbRwFinish_sig(MB_DATA, QString)), this,
            SLOT(slotMbOriRwFinishCb(MB_DATA, QString)));
}

UartMbFunction::~UartMbFunction()
{
    port->closePort();
    delete port;
}

int UartMbFunction::readBlock(int block, const QString &mcuUid)
{
    return port->readHoldingReg(regTable[block].startAddress, regTable[block].regCount, mcuUid);
}

int UartMbFunction::writeBlock(int block, const QVector<quint16> &values, const QString &mcuUid)
{
    return port->writeHoldingReg(regTable[block].startAddress, regTable[block].regCount, values, mcuUid);
}

int UartMbFunction::readUartConf(QString mcuUid)
{
    return readBlock(REG_UART_CONF, mcuUid);
}

int UartMbFunction::readEthConf(QString mcuUid)
{
    return readBlock(REG_ETH_CONF, mcuUid);
}

// The four blocks must be read in order: blocks 4 and 5 are decoded by the
// server type that block 3 carries.
int UartMbFunction::readMqttConf(QString mcuUid)
{
    readBlock(REG_MQTT_CONF_1, mcuUid);
    readBlock(REG_MQTT_CONF_2, mcuUid);
    readBlock(REG_MQTT_CONF_3, mcuUid);
    return readBlock(REG_MQTT_CONF_4, mcuUid);
}

int UartMbFunction::readCanConf(QString mcuUid)
{
    return readBlock(REG_CAN_CONF, mcuUid);
}

int UartMbFunction::readDevCommData(QString mcuUid)
{
    return readBlock(REG_DEV_COMM_DATA_A000, mcuUid);
}

int UartMbFunction::writeUartConf(UART_CONF conf, QString mcuUid)
{
    writeBlock(REG_UART_CONF, uartConfToRegs(conf), mcuUid);
    return commitConf(mcuUid);
}

int UartMbFunction::writeEthConf(ETH_CONF conf, QString mcuUid)
{
    writeBlock(REG_ETH_CONF, ethConfToRegs(conf), mcuUid);
    return commitConf(mcuUid);
}

int UartMbFunction::writeMqttConf(MQTT_CONF conf, QString mcuUid)
{
    const QVector<QVector<quint16>> blocks = mqttConfToRegs(conf);
    writeBlock(REG_MQTT_CONF_1, blocks.value(0), mcuUid);
    writeBlock(REG_MQTT_CONF_2, blocks.value(1), mcuUid);
    writeBlock(REG_MQTT_CONF_3, blocks.value(2), mcuUid);
    writeBlock(REG_MQTT_CONF_4, blocks.value(3), mcuUid);
    return commitConf(mcuUid);
}

int UartMbFunction::writeCanConf(CAN_CONF conf, QString mcuUid)
{
    writeBlock(REG_CAN_CONF, canConfToRegs(conf), mcuUid);
    return commitConf(mcuUid);
}

int UartMbFunction::commitConf(QString mcuUid)
{
    return writeBlock(REG_DEV_CMD, {COMMIT_CMD}, mcuUid);
}

int UartMbFunction::restartDev(QString mcuUid)
{
    return writeBlock(REG_DEV_CMD, {RESTART_CMD}, mcuUid);
}
