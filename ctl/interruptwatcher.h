#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns Ctrl-C (SIGINT) and SIGTERM into a signal on the event loop while
// it lives: the handler only writes a byte into a pipe, whose other end a
// socket notifier watches, so nothing but that write runs inside the
// handler. The earlier handlers come back when it goes.
class InterruptWatcher : public QObject
{
    Q_OBJECT

public:
    explicit InterruptWatcher(QObject *parent = nullptr);
    ~InterruptWatcher() override;

signals:
    void interrupted();

private:
    static void handle(int signalNumber);
    void drain();

    QSocketNotifier *notifier = nullptr;
    struct sigaction previousInterrupt = {};
    struct sigaction previousTerminate = {};
};
