#pragma once

#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "portmbfunction.h"

#include <QByteArray>
#include <QString>

// The device functions over the local Ethernet segment. Every request is a
// broadcast naming its module by uid; the all-ones uid reaches every module,
// which is what the Ethernet search relies on (and why nothing is written to
// it: the port refuses).
//
// No meta-object of its own: it adds no signals or slots, and at run time its
// class name reads as the base's.
class UdPMbFunction : public PortMbFunction
{
public:
    explicit UdPMbFunction(QObject *parent = nullptr);
    ~UdPMbFunction() override;

    // The 24-byte device-information read for the uid; empty for a uid that
    // is not 24 hexadecimal digits.
    static QByteArray buildSearchFrame(QString mcuUid);
    // Sends that read through the port; nothing for a uid the port refuses.
    void searchDevByEth(QString mcuUid);

    // A search for that uid; the request always counts as accepted.
    int readDevCommData(QString mcuUid) override;

    // Owned; the main window opens and closes the interface through it.
    ModbusPortForUdpBroadcast *port = nullptr;
};
