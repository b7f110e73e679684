#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns Ctrl-C (SIGINT), SIGTERM, a hang-up (SIGHUP: the terminal or the
// SSH session closed) and SIGQUIT into a signal on the event loop while it
// lives, so what was written to modules is recorded before the process
// ends: the handler only writes a byte into a pipe, whose other end a
// socket notifier watches, so nothing but that write runs inside the
// handler. A closed terminal or pipe then fails the program's output (EIO,
// EPIPE) instead of ending it: SIGPIPE is ignored meanwhile. The earlier
// handlers come back when it goes.
class InterruptWatcher : public QObject
{
    Q_OBJECT

public:
    explicit InterruptWatcher(QObject *parent = nullptr);
    ~InterruptWatcher() override;

    // Whether an interrupt has come while it lived (and reached the loop).
    bool wasInterrupted() const { return interruptedOnce; }

signals:
    void interrupted();

private:
    static void handle(int signalNumber);
    void drain();

    QSocketNotifier *notifier = nullptr;
    bool interruptedOnce = false;
    // The earlier dispositions, in the order of kWatched.
    struct sigaction previous[5] = {};
};
