#include "portmbfunction.h"

PortMbFunction::PortMbFunction(QObject *parent) : VirMbFunction(parent) {}

void PortMbFunction::useTransport(VirModbusPort *port)
{
    transport = port;
    // String-based: the record is not registered with the meta-type system,
    // and both objects live on this thread, so delivery is a direct call.
    connect(port, SIGNAL(mbRwFinish_sig(MB_DATA, QString)), this,
            SLOT(slotMbOriRwFinishCb(MB_DATA, QString)));
}

int PortMbFunction::readBlock(int block, const QString &mcuUid)
{
    return transport->readHoldingReg(regTable[block].startAddress, regTable[block].regCount, mcuUid);
}

int PortMbFunction::writeBlock(int block, const QVector<quint16> &values, const QString &mcuUid)
{
    return transport->writeHoldingReg(regTable[block].startAddress, regTable[block].regCount, values, mcuUid);
}

int PortMbFunction::readUartConf(QString mcuUid)
{
    return readBlock(REG_UART_CONF, mcuUid);
}

int PortMbFunction::readEthConf(QString mcuUid)
{
    return readBlock(REG_ETH_CONF, mcuUid);
}

// The four blocks go out in order: blocks 4 and 5 are decoded by the server
// type that block 3 carries.
int PortMbFunction::readMqttConf(QString mcuUid)
{
    readBlock(REG_MQTT_CONF_1, mcuUid);
    readBlock(REG_MQTT_CONF_2, mcuUid);
    readBlock(REG_MQTT_CONF_3, mcuUid);
    return readBlock(REG_MQTT_CONF_4, mcuUid);
}

int PortMbFunction::readCanConf(QString mcuUid)
{
    return readBlock(REG_CAN_CONF, mcuUid);
}

int PortMbFunction::readDevCommData(QString mcuUid)
{
    return readBlock(REG_DEV_COMM_DATA_A000, mcuUid);
}

// Every write is closed by the commit, reached through the virtual call so a
// subclass that changes the commit changes it for every write.
int PortMbFunction::writeUartConf(UART_CONF conf, QString mcuUid)
{
    writeBlock(REG_UART_CONF, uartConfToRegs(conf), mcuUid);
    return commitConf(mcuUid);
}

int PortMbFunction::writeEthConf(ETH_CONF conf, QString mcuUid)
{
    writeBlock(REG_ETH_CONF, ethConfToRegs(conf), mcuUid);
    return commitConf(mcuUid);
}

int PortMbFunction::writeMqttConf(MQTT_CONF conf, QString mcuUid)
{
    const QVector<QVector<quint16>> blocks = mqttConfToRegs(conf);
    writeBlock(REG_MQTT_CONF_1, blocks.value(0), mcuUid);
    writeBlock(REG_MQTT_CONF_2, blocks.value(1), mcuUid);
    writeBlock(REG_MQTT_CONF_3, blocks.value(2), mcuUid);
    writeBlock(REG_MQTT_CONF_4, blocks.value(3), mcuUid);
    return commitConf(mcuUid);
}

int PortMbFunction::writeCanConf(CAN_CONF conf, QString mcuUid)
{
    writeBlock(REG_CAN_CONF, canConfToRegs(conf), mcuUid);
    return commitConf(mcuUid);
}

int PortMbFunction::commitConf(QString mcuUid)
{
    return writeBlock(REG_DEV_CMD, {COMMIT_CMD}, mcuUid);
}

int PortMbFunction::restartDev(QString mcuUid)
{
    return writeBlock(REG_DEV_CMD, {RESTART_CMD}, mcuUid);
}
