#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

#include "faultsettings.h"
#include "seededrandom.h"
#include "simmodule.h"

class DropDecider;
class Journal;

// Our own RTU framing on an open serial port, used for the faults the toolkit's
// slave cannot produce: late answers, line pacing, a wrong CRC, noise before
// the reply.
class RawRtuEngine : public QObject
{
    Q_OBJECT

public:
    RawRtuEngine(SimModule *module, Journal *journal, DropDecider *dropper, const FaultSettings &faults,
                 int address, int baud, QObject *parent = nullptr);

    void attach(QSerialPort *serialPort);
    void detach();

private:
    SimModule *module;
    Journal *journal;
    DropDecider *dropper;
    FaultSettings faults;
    int address;
    int baud;
    QPointer<QSerialPort> port;
    QMetaObject::Connection readConnection;
    QByteArray buffer;
    QTimer gapTimer;
    SeededRandom noise;

    void readAvailable();
    void takeFrames();
    void flushIncomplete();
    void handleFrame(const QByteArray &frame);
    void sendReply(const QByteArray &frame, const SimModule::Answer &answer);
    int replyDelayMs(int requestBytes, int replyBytes) const;
};
