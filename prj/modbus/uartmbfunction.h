#pragma once

#include "comm/lib/modbus/modbusport.h"
#include "prj/modbus/virmbfunction.h"

// The device functions over a serial line. The module is the one at the
// device address the line was opened with; the uid only labels the results.
class UartMbFunction : public VirMbFunction
{
    Q_OBJECT

public:
    explicit UartMbFunction(QObject *parent = nullptr);
    ~UartMbFunction() override;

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

    // Opened and closed by the main window directly.
    ModbusPort *port = nullptr;

private:
    int readBlock(int block, const QString &mcuUid);
    int writeBlock(int block, const QVector<quint16> &values, const QString &mcuUid);
};
