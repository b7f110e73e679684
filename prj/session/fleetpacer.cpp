/*
 * Keeps the number of modules in progress at the limit by counting starts and ends; the limit is
 * at least 1, as with 0 nothing would ever start.
 */
#include "fleetpacer.h"

FleetPacer::FleetPacer(int parallel, QObject *parent) : QObject(parent), parallel(qMax(1, parallel)) {}

void FleetPacer::start(int moduleCount)
{
    count = moduleCount;
    next = 0;
    if (count == 0) {
        QMetaObject::invokeMethod(this, &FleetPacer::finished, Qt::QueuedConnection);
        return;
    }
    while (running < parallel && next < count) {
        startNext();
    }
}

int FleetPacer::stop()
{
    const int notStarted = count - next;
    // Ends the queue for moduleDone() as well: with 10 modules and next at 4, 6 are returned as
    // not started.
    count = next;
    return notStarted;
}

void FleetPacer::startNext()
{
    ++running;
    // The counters have moved on before the slots run, so a module that ends inside its own start
    // is counted correctly.
    emit startModule(next++);
}

void FleetPacer::moduleDone(QObject *work)
{
    work->deleteLater();
    --running;
    if (next < count) {
        startNext();
    } else if (running == 0) {
        emit finished();
    }
}
