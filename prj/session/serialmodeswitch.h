#pragma once

#include "prj/session/linktarget.h"

#include <QObject>
#include <QSerialPort>
#include <QTimer>

// Sends the command that moves a module at an address from its ASCII
// protocol to Modbus RTU, as the window does before every serial
// connection, and waits on the event loop until it has left the line. No
// answer comes back.
class SerialModeSwitch : public QObject
{
    Q_OBJECT

public:
    explicit SerialModeSwitch(QObject *parent = nullptr);

    // A port that cannot be opened fails at once, from inside start().
    void start(const LinkTarget &target);
    // Closes the port of a command still on its way: neither signal follows.
    void cancel();

signals:
    void finished();
    void failed(const QString &reason);

private:
    void lineClear();

    QSerialPort port;
    QTimer onTheLine;
    int rechecks = 0;
};
