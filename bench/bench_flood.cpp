// confdevctl search while somebody on the segment answers it with made-up
// uids, timed from outside as a user runs it, side by side with another
// build's confdevctl in one run:
//   bench_flood [--baseline BUILD_DIR] [--forged 1000,150000] [--runs 3] [--limit-s 120]
// Three real modules (modsim --udp) sit on segment 1; once the search has
// reached them, a sender on the same segment sends the forged answers (the
// device information of a new uid each, as the tests send them) to the
// tool's reply port. Per run: the time from process start to exit, the peak
// resident memory (VmHWM), the exit code, how many rows it listed and the
// count of unconfirmed answers it noted. A run longer than the limit is
// ended and shown as such.
#include "benchsupport.h"
#include "forgedreplies.h"
#include "testsupport.h"
#include "udpmodules.h"

#include "comm/lib/modbus/modbusportforudpbroadcast.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

const int kRealModules = 3;
const int kSearchWaitMs = 1500;
const char kToolAddress[] = "10.77.1.1";
const int kPollMs = 20;

struct Options
{
    QString baseline; // a build folder holding another confdevctl
    QVector<int> forgedCounts{1000, 150000};
    int runs = 3;
    int limitSeconds = 120;
};

Options parseOptions(const QStringList &arguments)
{
    Options options;
    for (int k = 1; k + 1 < arguments.size(); ++k) {
        const QString &value = arguments.at(k + 1);
        if (arguments.at(k) == QLatin1String("--baseline")) {
            options.baseline = value;
        } else if (arguments.at(k) == QLatin1String("--forged")) {
            options.forgedCounts.clear();
            for (const QString &count : value.split(QLatin1Char(','))) {
                options.forgedCounts << count.toInt();
            }
        } else if (arguments.at(k) == QLatin1String("--runs")) {
            options.runs = qMax(1, value.toInt());
        } else if (arguments.at(k) == QLatin1String("--limit-s")) {
            options.limitSeconds = qMax(1, value.toInt());
        }
    }
    return options;
}

// VmHWM of a running process in kB; it only grows, so the last look before
// the process ends is its peak (up to the last poll).
qint64 peakKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// The forged answers, one datagram a line in hexadecimal, written once.
bool writeForged(int count, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    for (int k = 0; k < count; ++k) {
        file.write(ForgedReplies::deviceInformationReply(ForgedReplies::forgedUid(k), 0xFF).toHex() + '\n');
    }
    return true;
}

// What the modules have received so far: the search is the first request
// of a run to reach them.
int requestsSeen(const UdpModules &modules)
{
    return modules.lines(QStringLiteral("dir"), QStringLiteral("rx")).size();
}

struct Run
{
    double seconds = 0;
    qint64 peakKb = -1;
    int exitCode = -1;
    bool ended = false;
    int listed = -1;
    int unconfirmed = 0; // as its note says
    bool sent = false;
};

Run runSearch(const QString &program, const UdpModules &modules, const QString &forgedFile, int limitSeconds)
{
    Run run;
    const int requestsBefore = requestsSeen(modules);
    QProcess ctl;
    QElapsedTimer clock;
    clock.start();
    ctl.start(program, {QStringLiteral("search"), QStringLiteral("--format"), QStringLiteral("csv"),
                        QStringLiteral("--wait"), QString::number(kSearchWaitMs)});
    ctl.waitForStarted();
    const qint64 pid = ctl.processId();
    // The forged answers follow the search on the wire.
    while (requestsSeen(modules) == requestsBefore && clock.elapsed() < kSearchWaitMs) {
        QThread::msleep(5);
    }
    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    TestSupport::startOnSegment(
        sender, TestSupport::builtProgram(QStringLiteral("datagramsender")),
        {QLatin1String(kToolAddress), QString::number(ModbusPortForUdpBroadcast::kLocalPort), forgedFile}, 1);
    while (clock.elapsed() < limitSeconds * 1000LL) {
        const qint64 peak = peakKb(pid);
        run.peakKb = qMax(run.peakKb, peak);
        if (ctl.waitForFinished(kPollMs)) {
            run.ended = ctl.exitStatus() == QProcess::NormalExit;
            break;
        }
    }
    run.seconds = clock.nsecsElapsed() / 1e9;
    if (!run.ended) {
        ctl.kill();
        ctl.waitForFinished();
    } else {
        run.exitCode = ctl.exitCode();
    }
    run.sent = sender.waitForFinished(120000) && sender.exitCode() == 0;
    const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    if (run.ended) {
        run.listed = qMax(0, out.trimmed().split(QLatin1Char('\n')).size() - 1);
    }
    const QRegularExpressionMatch note =
        QRegularExpression(QStringLiteral("(\\d+) answer\\(s\\) to the search came from uids")).match(err);
    run.unconfirmed = note.hasMatch() ? note.captured(1).toInt() : 0;
    return run;
}

QString describe(const QVector<Run> &runs, int limitSeconds)
{
    QStringList seconds;
    QStringList peaks;
    QStringList listed;
    for (const Run &run : runs) {
        seconds << (run.ended ? Bench::fixed(run.seconds, 2)
                              : QStringLiteral("> %1 (ended)").arg(limitSeconds));
        peaks << Bench::fixed(run.peakKb / 1024.0);
        listed << (run.ended ? QStringLiteral("%1/%2").arg(run.listed).arg(run.unconfirmed)
                             : QStringLiteral("-"));
    }
    return QStringLiteral("%1 s; peak %2 MB; listed/unconfirmed %3")
        .arg(seconds.join(QStringLiteral(" ")), peaks.join(QStringLiteral(" ")),
             listed.join(QStringLiteral(" ")));
}

QJsonArray asJson(const QVector<Run> &runs)
{
    QJsonArray array;
    for (const Run &run : runs) {
        array.append(QJsonObject{{QStringLiteral("seconds"), run.seconds},
                                 {QStringLiteral("ended"), run.ended},
                                 {QStringLiteral("peakKb"), run.peakKb},
                                 {QStringLiteral("exitCode"), run.exitCode},
                                 {QStringLiteral("listed"), run.listed},
                                 {QStringLiteral("unconfirmed"), run.unconfirmed},
                                 {QStringLiteral("forgedSent"), run.sent}});
    }
    return array;
}

} // namespace

int main(int argc, char *argv[])
{
    if (Bench::refuseOutsidePrivateNetwork()) {
        return 3;
    }
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(QCoreApplication::arguments());
    QStringList programs{TestSupport::builtProgram(QStringLiteral("confdevctl"))};
    if (!options.baseline.isEmpty()) {
        programs << options.baseline + QStringLiteral("/confdevctl");
    }
    UdpModules modules;
    if (!modules.start(kRealModules, 41, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")})) {
        std::fprintf(stderr, "bench_flood: %s\n", qPrintable(modules.errorText()));
        return 1;
    }
    QTemporaryDir folder;
    QList<QStringList> rows;
    QJsonObject figures;
    for (int forged : options.forgedCounts) {
        const QString forgedFile = folder.filePath(QStringLiteral("forged-%1.hex").arg(forged));
        if (!writeForged(forged, forgedFile)) {
            std::fprintf(stderr, "bench_flood: cannot write %s\n", qPrintable(forgedFile));
            return 1;
        }
        QVector<QVector<Run>> runs(programs.size());
        // In turns, so that a drift of the machine hits both builds alike.
        for (int round = 0; round < options.runs; ++round) {
            for (int which = 0; which < programs.size(); ++which) {
                runs[which].append(runSearch(programs.at(which), modules, forgedFile, options.limitSeconds));
            }
        }
        QJsonObject sizeFigures;
        for (int which = 0; which < programs.size(); ++which) {
            const QString build = which == 0 ? QStringLiteral("this build") : QStringLiteral("baseline");
            rows << QStringList{QString::number(forged), build,
                                describe(runs.at(which), options.limitSeconds)};
            sizeFigures.insert(which == 0 ? QStringLiteral("thisBuild") : QStringLiteral("baseline"),
                               asJson(runs.at(which)));
        }
        figures.insert(QString::number(forged), sizeFigures);
    }
    Bench::printTable(QStringLiteral("confdevctl search --wait %1 under forged answers, %2 real modules")
                          .arg(kSearchWaitMs)
                          .arg(kRealModules),
                      {QStringLiteral("forged answers"), QStringLiteral("build"), QStringLiteral("runs")},
                      rows);
    figures.insert(QStringLiteral("realModules"), kRealModules);
    figures.insert(QStringLiteral("waitMs"), kSearchWaitMs);
    Bench::printBenchLine(QStringLiteral("search_flood"), figures);
    return 0;
}
