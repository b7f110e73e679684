#include "interruptwatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

// The pipe's ends; one watcher at a time owns them.
int pipeEnds[2] = {-1, -1};

// What ends the program when nobody handles it; SIGPIPE last, ignored.
const int kWatched[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
const int kHandled = 4;

} // namespace

InterruptWatcher::InterruptWatcher(QObject *parent) : QObject(parent)
{
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &InterruptWatcher::drain);
    struct sigaction action = {};
    action.sa_handler = &InterruptWatcher::handle;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the event loop is not to see EINTR.
    action.sa_flags = SA_RESTART;
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int index = 0; index < int(std::size(kWatched)); ++index) {
        sigaction(kWatched[index], index < kHandled ? &action : &ignore, &previous[index]);
    }
}

InterruptWatcher::~InterruptWatcher()
{
    if (!notifier) {
        return;
    }
    for (int index = 0; index < int(std::size(kWatched)); ++index) {
        sigaction(kWatched[index], &previous[index], nullptr);
    }
    delete notifier;
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

// Inside the signal handler: write() only, and errno left as it was.
void InterruptWatcher::handle(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    if (write(pipeEnds[1], &byte, 1) < 0) {
        // A full pipe already holds an interrupt still to be seen.
    }
    errno = savedErrno;
}

void InterruptWatcher::drain()
{
    char bytes[64];
    while (read(pipeEnds[0], bytes, sizeof bytes) > 0) {
    }
    interruptedOnce = true;
    emit interrupted();
}
