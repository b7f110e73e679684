/*
 * Gives the benchmarks their guard, their output and their measurements. Results go to standard
 * output twice, as an aligned table and as one JSON line that also describes the machine, while a
 * refusal goes to standard error. StallMeter works apart from these: its timer calls tick() from
 * the event loop, and each tick measures the time since the previous one, so a blocked loop shows
 * up as one long gap. It therefore needs a running event loop, and start() must come before its
 * figures are read.
 */
#include "benchsupport.h"

#include "privatenetwork.h"
#include "testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QSysInfo>
#include <QThread>
#include <QtGlobal>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace Bench {

bool refuseOutsidePrivateNetwork()
{
    QString why;
    if (PrivateNetwork::isInside(&why)) {
        return false;
    }
    std::fprintf(stderr, "%s\n", qPrintable(PrivateNetwork::refusalMessage(why)));
    return true;
}

namespace {
QString cpuModel()
{
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (!info.open(QIODevice::ReadOnly)) {
        return QString();
    }
    // The file repeats the entry for each logical processor, so the first match is enough. The
    // name is what follows the colon, without the surrounding blanks; with no such line the result
    // is empty.
    for (const QByteArray &line : info.readAll().split('\n')) {
        if (line.startsWith("model name")) {
            return QString::fromLatin1(line.mid(line.indexOf(':') + 1).trimmed());
        }
    }
    return QString();
}

QString padded(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}
} // namespace

QJsonObject machine()
{
    return QJsonObject{{QStringLiteral("nproc"), QThread::idealThreadCount()},
                       {QStringLiteral("cpu"), cpuModel()},
                       {QStringLiteral("kernel"), QSysInfo::kernelVersion()},
                       {QStringLiteral("qt"), QString::fromLatin1(qVersion())},
                       {QStringLiteral("date"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
}

void printTable(const QString &title, const QStringList &headers, const QList<QStringList> &rows)
{
    QVector<int> widths(headers.size(), 0);
    for (int k = 0; k < headers.size(); ++k) {
        widths[k] = headers.at(k).size();
        for (const QStringList &row : rows) {
            // value() gives an empty cell where a row is shorter than the headers. Cells beyond
            // the last header are not printed.
            widths[k] = qMax(widths[k], row.value(k).size());
        }
    }
    auto line = [&widths](const QStringList &cells) {
        QStringList parts;
        for (int k = 0; k < widths.size(); ++k) {
            parts << padded(cells.value(k), widths.at(k));
        }
        return QStringLiteral("| ") + parts.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    };
    QStringList rules;
    for (int width : qAsConst(widths)) {
        rules << QString(width, QLatin1Char('-'));
    }
    std::printf("\n%s\n%s\n%s\n", qPrintable(title), qPrintable(line(headers)),
                qPrintable(QStringLiteral("|-") + rules.join(QStringLiteral("-|-")) + QStringLiteral("-|")));
    for (const QStringList &row : rows) {
        std::printf("%s\n", qPrintable(line(row)));
    }
    std::fflush(stdout);
}

void printBenchLine(const QString &name, const QJsonObject &figures)
{
    // Works on a copy of the caller's figures; a figure named "bench" or "machine" would be
    // replaced by the entries added here.
    QJsonObject all = figures;
    all.insert(QStringLiteral("bench"), name);
    all.insert(QStringLiteral("machine"), machine());
    std::printf("BENCH %s\n", QJsonDocument(all).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // For example 1 s and 500000 µs become 1.5.
    auto seconds = [](const timeval &value) { return value.tv_sec + value.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

qint64 residentKb()
{
    return TestSupport::residentKilobytes();
}

double median(QVector<double> values)
{
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

} // namespace Bench

StallMeter::StallMeter(QObject *parent) : QObject(parent)
{
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, this, &StallMeter::tick);
}

void StallMeter::start()
{
    longest = 0;
    longestEnd = 0;
    longGaps.clear();
    tickCount = 0;
    markPending = false;
    gapAtMark = 0;
    // The clock restarts and last goes back to 0 together, so the first gap runs from start() to
    // the first tick.
    clock.start();
    last = 0;
    timer.start();
}

void StallMeter::stop()
{
    timer.stop();
}

void StallMeter::tick()
{
    const qint64 now = clock.nsecsElapsed();
    const qint64 gap = now - last;
    if (gap > longest) {
        longest = gap;
        longestEnd = now;
    }
    // Only gaps over 10 ms (in ns here) are kept, which keeps the list short; gapsOver() therefore
    // can't count shorter ones.
    if (gap > 10000000) {
        longGaps.append(gap);
    }
    // The first tick after mark() closes the gap the mark fell into. Several marks before that
    // tick share the one gap.
    if (markPending) {
        gapAtMark = gap;
        markPending = false;
    }
    last = now;
    ++tickCount;
}

void StallMeter::mark()
{
    markPending = true;
}

int StallMeter::gapsOver(int limitMs) const
{
    int n = 0;
    for (qint64 gap : longGaps) {
        // Strictly longer: of gaps of 12, 20 and 30 ms, a limit of 20 counts one. The limit is
        // widened before multiplying, since an int would overflow from 2148 ms on.
        n += gap > qint64(limitMs) * 1000000 ? 1 : 0;
    }
    return n;
}
