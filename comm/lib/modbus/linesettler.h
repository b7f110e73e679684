#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QSerialPort;

// Waits until a serial line has been quiet for a while, so that answers still
// on their way (late answers to requests that timed out) arrive and are
// thrown away before anything else is sent. The wait is bounded: a line that
// never goes quiet is given up on at the limit. What the port still holds
// when the wait ends is discarded.
class LineSettler : public QObject
{
    Q_OBJECT

public:
    explicit LineSettler(QObject *parent = nullptr);

    // Starts (or restarts) the wait on line: settled() follows once quietMs
    // have passed without a byte arriving, or limitMs after the start.
    void start(QSerialPort *line, int quietMs, int limitMs);
    void stop();

signals:
    // The line was quiet (or the limit was reached); elapsedMs since start.
    void settled(qint64 elapsedMs);

private:
    void noteTraffic();
    void finish();

    QPointer<QSerialPort> line;
    QMetaObject::Connection trafficWatch;
    QTimer quietTimer;
    QTimer limitTimer;
    QElapsedTimer clock;
};
