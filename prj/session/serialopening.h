#pragma once

#include "prj/session/linktarget.h"
#include "prj/session/serialmodeswitch.h"

#include <QObject>
#include <QString>
#include <QTimer>

class ModbusPort;

// Opens a serial line the one way both programs open it: the mode-switch
// command (unless the target skips it), its time on the line and the drain,
// the module's settle time, then the Modbus master at the same settings.
// Every step runs on the event loop, so the caller stays responsive.
class SerialOpening : public QObject
{
    Q_OBJECT

public:
    // A module needs this long to leave its ASCII protocol after the
    // mode-switch command has left the line, before the master may talk.
    static constexpr int kSwitchSettleMs = 300;
    // The Modbus master's response time-out on a serial line.
    static constexpr int kResponseTimeoutMs = 500;

    // The master is the port the Modbus requests go out on; it stays the caller's.
    explicit SerialOpening(ModbusPort *master, QObject *parent = nullptr);

    // Ends in opened() or failed(), unless cancelled first; failed() comes
    // at once, from inside start(), when the port will not open for the command.
    void start(const LinkTarget &target);
    // Stops an opening under way: neither signal follows.
    void cancel();
    bool isRunning() const { return running; }
    // How the master exchanges once open: its response time-out, and whether
    // requests wait in its queue (the default) or go to the line at once.
    void setMasterExchange(int responseTimeoutMs, bool queued);

signals:
    void opened();
    // The system's reason when the port would not open, for the command or
    // for the Modbus master.
    void failed(const QString &portError);

private:
    void switchFailed(const QString &portError);
    void connectMaster();

    ModbusPort *master;
    LinkTarget line;
    SerialModeSwitch modeSwitch;
    QTimer settle;
    int responseTimeoutMs = kResponseTimeoutMs;
    bool queued = true;
    bool running = false;
};
