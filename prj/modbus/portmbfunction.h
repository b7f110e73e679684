#pragma once

#include "prj/modbus/virmbfunction.h"

// The device functions as the module's register blocks, over whichever port
// a subclass hands in: a read is one request for the block, a write is the
// block followed by the commit. The serial and the UDP device functions only
// differ in their port (and the UDP search).
//
// No meta-object of its own: it adds no signals or slots, so a subclass
// without one (the UDP device functions) names itself VirMbFunction at run
// time.
class PortMbFunction : public VirMbFunction
{
public:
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

protected:
    explicit PortMbFunction(QObject *parent = nullptr);

    // The port every request goes to (owned by the subclass); its finished
    // exchanges come back to the dispatcher.
    void useTransport(VirModbusPort *port);

private:
    int readBlock(int block, const QString &mcuUid);
    int writeBlock(int block, const QVector<quint16> &values, const QString &mcuUid);

    VirModbusPort *transport = nullptr;
};
