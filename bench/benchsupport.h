#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

// What every benchmark shares: the private-network guard, the machine the
// figures came from, the printed table and the machine-readable line, and
// the process's own CPU time and resident memory.
namespace Bench {

// True (after printing the refusal) when the process is outside the private
// network of scripts/netns-run. Called before anything is opened.
bool refuseOutsidePrivateNetwork();

// nproc, CPU model, kernel, Qt version and the UTC date of this run.
QJsonObject machine();

// A small table: a title, column headers, rows of cells.
void printTable(const QString &title, const QStringList &headers, const QList<QStringList> &rows);
// One line "BENCH {json}" for scripts to pick up.
void printBenchLine(const QString &name, const QJsonObject &figures);

// User plus system CPU time of this process so far, in seconds.
double cpuSeconds();
// VmRSS of this process in kB.
qint64 residentKb();

QString fixed(double value, int decimals = 1);
// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(QVector<double> values);

} // namespace Bench

// The largest gap between the ticks of a 1 ms timer: how long the event loop
// was kept from running while something else held it.
class StallMeter : public QObject
{
    Q_OBJECT

public:
    explicit StallMeter(QObject *parent = nullptr);

    void start();
    void stop();
    // Largest interval between two ticks (or from start to the first tick) in ms.
    double longestGapMs() const { return longest / 1e6; }
    int ticks() const { return tickCount; }
    // When the longest gap ended, in ms after start().
    double longestEndedAtMs() const { return longestEnd / 1e6; }
    // How many gaps were longer than the limit.
    int gapsOver(int limitMs) const;
    // Notes this moment: gapAtMarkMs() is then the gap it fell into, how long
    // whatever ran around it held the loop.
    void mark();
    double gapAtMarkMs() const { return gapAtMark / 1e6; }

private:
    void tick();

    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 longestEnd = 0;
    int tickCount = 0;
    bool markPending = false;
    qint64 gapAtMark = 0;
    QVector<qint64> longGaps; // every gap over 10 ms
};
