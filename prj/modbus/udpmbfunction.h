#pragma once

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "virmbfunction.h"

#include <QByteArray>
#include <QString>

// The device functions over the local Ethernet segment. Every request is a
// broadcast naming its module by uid; the all-ones uid reaches every module,
// which is what the Ethernet search relies on.
//
// No meta-object of its own: it adds no signals or slots, and at run time its
// class name reads as the base's.
class UdPMbFunction : public VirMbFunction
{
public:
    explicit UdPMbFunction(QObject *parent = nullptr);
    ~UdPMbFunction() override;

    // The 24-byte device-information read for the uid; empty for a uid that
    // is not 24 hexadecimal digits.
    static QByteArray buildSearchFrame(QString mcuUid);
    void searchDevByEth(QString mcuUid);

    int readUartConf(QString mcuUid) override;
    int readEthConf(QString mcuUid) override;
    int readMqttConf(QString mcuUid) override;
    int readCanConf(QString mcuUid) override;
    // A search for that uid; the request always counts as accepted.
    int readDevCommData(QString mcuUid) override;
    int writeUartConf(UART_CONF conf, QString mcuUid) override;
    int writeEthConf(ETH_CONF conf, QString mcuUid) override;
    int writeMqttConf(MQTT_CONF conf, QString mcuUid) override;
    int writeCanConf(CAN_CONF conf, QString mcuUid) override;
    int commitConf(QString mcuUid) override;
    int restartDev(QString mcuUid) override;

    // Owned; the main window opens and closes the interface through it.
    ModbusPortForUdpBroadcast *port = nullptr;

private:
    int readBlock(int blockIndex, const QString &mcuUid);
    int writeBlock(int blockIndex, const QVector<quint16> &values, const QString &mcuUid);
    int writeCommand(quint16 command, const QString &mcuUid);
};
