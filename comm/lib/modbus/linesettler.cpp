#include "linesettler.h"

#include <QSerialPort>

LineSettler::LineSettler(QObject *parent) : QObject(parent)
{
    // A coarse timer may fire early, by as much as an answer's lateness.
    quietTimer.setTimerType(Qt::PreciseTimer);
    quietTimer.setSingleShot(true);
    limitTimer.setSingleShot(true);
    connect(&quietTimer, &QTimer::timeout, this, &LineSettler::finish);
    connect(&limitTimer, &QTimer::timeout, this, &LineSettler::finish);
}

void LineSettler::start(QSerialPort *device, int quietMs, int limitMs)
{
    stop();
    line = device;
    if (line) {
        // Only the arrival matters: the line's own reader takes the bytes.
        trafficWatch = connect(line, &QIODevice::readyRead, this, &LineSettler::noteTraffic);
    }
    clock.start();
    quietTimer.start(quietMs);
    limitTimer.start(qMax(quietMs, limitMs));
}

void LineSettler::stop()
{
    disconnect(trafficWatch);
    quietTimer.stop();
    limitTimer.stop();
}

void LineSettler::noteTraffic()
{
    quietTimer.start();
}

void LineSettler::finish()
{
    stop();
    if (line && line->isOpen()) {
        line->clear(QSerialPort::Input);
    }
    emit settled(clock.elapsed());
}
