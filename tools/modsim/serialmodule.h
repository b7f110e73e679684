#pragma once

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <memory>

#include "dropdecider.h"
#include "faultsettings.h"
#include "serialsettings.h"

class Journal;
class RawRtuEngine;
class SimModule;
class ToolkitRtuSlave;

// A module on a serial line. It starts in its ASCII protocol and listens for
// the mode-switch command for its own address; then it is a Modbus RTU slave.
// After a restart it comes up in the protocol its committed UART block names.
class SerialModule : public QObject
{
    Q_OBJECT

public:
    SerialModule(SimModule *module, Journal *journal, const SerialSettings &settings,
                 const FaultSettings &faults, quint64 seed, QObject *parent = nullptr);
    ~SerialModule() override;

    bool start(QString *error);

    // The 28-byte command that switches the module at this address to Modbus RTU.
    static QByteArray modeSwitchCommand(int address);

signals:
    void failed(const QString &message);

private:
    enum class Mode { Ascii, Modbus };

    SimModule *module;
    Journal *journal;
    SerialSettings settings;
    DropDecider dropper;
    Mode mode = Mode::Ascii;
    QSerialPort port;
    QByteArray lineBuffer;
    std::unique_ptr<ToolkitRtuSlave> slave;
    std::unique_ptr<RawRtuEngine> raw;
    QTimer lineWatch;

    bool openPort(QString *error);
    bool enterAscii(QString *error);
    bool enterModbus(QString *error);
    void readAscii();
    void handleLine(const QByteArray &line);
    void afterRestart();
    void checkLine();
};
