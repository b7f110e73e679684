#pragma once

#include <QObject>

// Paces work on many modules: up to `parallel` of them in progress, the
// next one started as soon as one ends. The owner does the module's work
// on `startModule` and hands it back with moduleDone.
class FleetPacer : public QObject
{
    Q_OBJECT

public:
    // Modules in progress at once unless the caller asks otherwise: enough to
    // keep a segment's answers coming, few enough for the request tracker.
    static constexpr int kModulesAtOnce = 64;

    explicit FleetPacer(int parallel, QObject *parent = nullptr);

    // Modules 0 to count - 1; with none, `finished` comes from the event loop.
    void start(int count);
    // Starts no further module; `finished` comes once those in progress are
    // done. Returns how many modules were never started.
    int stop();
    // The module's work (deleted later) is over: the next one starts, or
    // `finished` comes after the last.
    void moduleDone(QObject *work);

signals:
    void startModule(int index);
    void finished();

private:
    void startNext();

    int parallel;
    int count = 0;
    int next = 0;
    int running = 0;
};
