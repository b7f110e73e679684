// confdevctl timed from outside, as a user runs it, side by side in one run:
//   - backup of N Ethernet modules (modsim --udp), search wait included, and
//     how many modules' files are missing at the end;
//   - read of one serial module at 9600 baud (modsim --serial --pace), against
//     the wire time of its frames plus the waits the mode switch must make;
//   - apply of a commissioning sheet (a new IP and MQTT client id for every
//     module) to 1, 100 and 1000 Ethernet modules, search wait included,
//     every row verified according to the report;
//   - the check of a sheet of 10,000 and 100,000 rows (apply --dry-run),
//     beyond the search and the reads, against another build's confdevctl
//     (--baseline) in the same run;
//   - with --history-server-only: apply to 1000 modules with the history in
//     a SQLite file, on a PostgreSQL server started here, and on a server
//     that is down (every row to the outbox), rounds taken in turn, every
//     row counted in its store.
#include "benchsupport.h"
#include "modsimrun.h"
#include "postgresserver.h"
#include "prj/document/csvsheet.h"
#include "prj/history/historylocation.h"
#include "prj/history/historyoutbox.h"
#include "prj/history/historystore.h"
#include "prj/session/modeswitchcommand.h"
#include "prj/session/serialopening.h"
#include "testsupport.h"
#include "udpmodules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

// The module's pace, confdevctl's --baud and the wire-time arithmetic all take this one value, so
// the computed wire time belongs to the line that was really used.
const int kSerialBaud = 9600;
// main's table prints the backup rounds by index, 0 to 2. With a higher count the later rounds
// would be missing from that row, though the median would still include them.
const int kRounds = 3;
const int kSerialRounds = 5;
// Five minutes for one run. runCtl applies it to every run it makes; in the sheet check it holds
// for this build alone, as a baseline has its own cap.
const int kLongestRunMs = 300000;

// exitCode stays -1 for a program that did not start, crashed or was ended at its cap. The code
// alone cannot tell these apart, so the sheet check also looks at ms.
struct Run
{
    int exitCode = -1;
    double ms = 0;
    QString err;
};

// The returned path is also the mark by which the sheet check tells this build from the baseline:
// both are compared as plain strings.
QString builtCtl()
{
    return TestSupport::builtProgram(QStringLiteral("confdevctl"));
}

// A run that outlasts longestMs is ended: exit code -1, ms the cap.
Run runProgram(const QString &program, const QStringList &arguments, const QString &workingFolder,
               int longestMs, QString *out = nullptr)
{
    QProcess process;
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    // Started ahead of the process, so that ms covers the launch as well as the run.
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    Run run;
    // The wait fails on a timeout and when the program could not be started; a crash passes the
    // wait but not the exit status. In each case exitCode keeps its -1.
    if (process.waitForFinished(longestMs) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    // Taken before the kill below, so ending an overlong run adds nothing to its time.
    run.ms = clock.nsecsElapsed() / 1e6;
    // Only a run that timed out is still going here. The second wait lets it finish dying, so that
    // the QProcess is not destroyed with a live child.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    // While waiting, QProcess reads both pipes into its own buffers, so a run that writes a lot
    // does not stall on a full pipe. A capped run still hands over what it wrote.
    run.err = QString::fromUtf8(process.readAllStandardError());
    // Only the sheet check passes a target here, to compare the text of two builds.
    if (out) {
        *out = QString::fromUtf8(process.readAllStandardOutput());
    }
    return run;
}

// With no working folder given, the process inherits the bench's own.
Run runCtl(const QStringList &arguments, const QString &workingFolder = QString())
{
    return runProgram(builtCtl(), arguments, workingFolder, kLongestRunMs);
}

// ---- Ethernet backup ----------------------------------------------------------

struct BackupFigures
{
    QVector<double> seconds;
    // The module count less the files found; 0 means that there are as many files as modules.
    QVector<int> missing;
    QVector<int> exitCodes;
    int requests = 0; // received by the modules in the last round
};

// Counts by name, directly in the folder and not below it. The content of a file is not looked at,
// so an incomplete one counts too.
int filesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files).size();
}

// A running total since the modules started, so the figure for one round is the difference between
// two calls.
int requestsOf(const UdpModules &modules)
{
    return modules.lines(QStringLiteral("dir"), QStringLiteral("rx")).size();
}

// One set of modules serves all rounds. False means that they could not be started; a backup that
// exits with an error is printed and recorded, and the rounds go on.
bool measureBackup(int moduleCount, BackupFigures *figures)
{
    UdpModules modules;
    if (!modules.start(moduleCount, 31, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")})) {
        std::fprintf(stderr, "bench_ctl: %s\n", qPrintable(modules.errorText()));
        return false;
    }
    for (int round = 0; round < kRounds; ++round) {
        // A new folder for each round: files left by an earlier round would hide a module that is
        // missing in this one.
        QTemporaryDir folder;
        const int before = requestsOf(modules);
        const Run run = runCtl({QStringLiteral("backup"), QStringLiteral("--out"), folder.path()});
        figures->seconds.append(run.ms / 1000.0);
        figures->missing.append(moduleCount - filesIn(folder.path()));
        figures->exitCodes.append(run.exitCode);
        // Overwritten in each round, so the value that remains belongs to the last one. With 9000
        // lines before and 18000 after, the round took 9000 requests.
        figures->requests = requestsOf(modules) - before;
        if (run.exitCode != 0) {
            std::fprintf(stderr, "bench_ctl: backup ended with %d:\n%s\n", run.exitCode,
                         qPrintable(run.err.right(2000)));
        }
    }
    return true;
}

// ---- Serial read ----------------------------------------------------------------

struct SerialFigures
{
    QVector<double> totalMs;
    // Calculated from the journaled bytes and the baud rate, not measured.
    QVector<double> wireMs;
    QVector<double> startMs; // confdevctl --version: the process alone
    // Kept for the last round only, while wireMs has an entry for each round.
    int bytes = 0;
};

// Bytes of every frame on the line, both ways, as the module journaled them.
int lineBytes(const ModsimRun &module)
{
    // Both directions are added up because they share the line's time. Journal lines with any
    // other dir are no traffic and are left out.
    int bytes = 0;
    for (const QJsonObject &line : module.journal()) {
        const QString dir = line.value(QStringLiteral("dir")).toString();
        if (dir == QLatin1String("rx") || dir == QLatin1String("tx")) {
            // Two characters of raw stand for one byte, so a text of 16 characters adds 8.
            bytes += line.value(QStringLiteral("raw")).toString().size() / 2;
        }
    }
    return bytes;
}

// Unlike the backup, this stops at the first failed read, because the time of a read that broke
// off says nothing about a complete one.
bool measureSerialRead(SerialFigures *figures)
{
    for (int round = 0; round < kSerialRounds; ++round) {
        // Line and module are new in each round, so the journal holds one read and lineBytes needs
        // no subtraction. The pair is declared first and therefore outlives the module that uses
        // its second end.
        TestSupport::PtyPair pty;
        ModsimRun module;
        if (!pty.isReady() ||
            !module.start({QStringLiteral("--serial"), pty.second(), QStringLiteral("--baud"),
                           QString::number(kSerialBaud), QStringLiteral("--pace"),
                           QStringLiteral("--interface-mask"), QStringLiteral("0x81")})) {
            std::fprintf(stderr, "bench_ctl: the serial module did not start\n");
            return false;
        }
        QTemporaryDir folder;
        const Run run =
            runCtl({QStringLiteral("read"), QStringLiteral("--serial"), pty.first(), QStringLiteral("--baud"),
                    QString::number(kSerialBaud), QStringLiteral("--address"), QStringLiteral("1"),
                    QStringLiteral("--out"), folder.filePath("module.json")});
        if (run.exitCode != 0) {
            std::fprintf(stderr, "bench_ctl: serial read ended with %d:\n%s\n", run.exitCode,
                         qPrintable(run.err));
            return false;
        }
        // Counted after confdevctl has exited, so the whole exchange is in the journal.
        figures->bytes = lineBytes(module);
        figures->totalMs.append(run.ms);
        // A byte takes 11 bits on the line. At 9600 baud, 960 bytes take 960 * 11 * 1000 / 9600 =
        // 1100 ms. The factor 11.0 keeps the calculation in floating point, so no fraction is cut
        // off.
        figures->wireMs.append(figures->bytes * 11.0 * 1000.0 / kSerialBaud);
        // Taken in the same round as the read, so both times come from the machine in much the
        // same state.
        figures->startMs.append(runCtl({QStringLiteral("--version")}).ms);
    }
    return true;
}

// ---- Ethernet apply -----------------------------------------------------------

const int kApplySizes[] = {1, 100, 1000};
// Every apply starts its modules with this same value, so the runs of one size are set up alike.
const int kApplySeed = 43;
// confdevctl's default search wait, part of every apply whatever its size.
const double kSearchWaitSeconds = 1.4;

struct ApplyFigures
{
    int modules = 0;
    double seconds = 0;
    // Counted from the report, separately from the exit code; printApply asks for both to be
    // right.
    int verified = 0;
    int exitCode = -1;
};

// A row per module: an address of its own in 10.1.0.0/16 and a client id.
QByteArray applySheet(const QStringList &uids)
{
    QByteArray sheet = "uid,eth.ip,eth.mask,eth.gateway,mqtt.clientId\n";
    for (int index = 0; index < uids.size(); ++index) {
        sheet += QStringLiteral("%1,10.1.%2.%3,255.255.0.0,10.1.0.1,bench-%4\n")
                     .arg(uids.at(index))
                     .arg(index / 200)
                     .arg(index % 200 + 10)
                     .arg(index)
                     .toUtf8();
    }
    return sheet;
}

// A report that is missing or cannot be parsed gives 0, so a run that broke off early counts as
// having verified nothing.
int verifiedRows(const QString &reportPath)
{
    QFile file(reportPath);
    CsvSheet report;
    ConfigProblem problem;
    if (!file.open(QIODevice::ReadOnly) || !CsvSheet::parse(file.readAll(), &report, &problem)) {
        return 0;
    }
    // Found by its heading, so the count does not depend on where the report puts the column.
    const int resultColumn = report.header().indexOf(QStringLiteral("result"));
    return static_cast<int>(
        std::count_if(report.rows().cbegin(), report.rows().cend(), [&](const CsvSheet::Row &row) {
            return row.cells.value(resultColumn) == QLatin1String("verified");
        }));
}

// history: where the rows go (--history); empty: the working folder's file.
bool measureApply(int moduleCount, ApplyFigures *figures, const QString &history = QString())
{
    // Started anew in each call, so no apply meets modules that an earlier one has already
    // changed.
    UdpModules modules;
    if (!modules.start(moduleCount, kApplySeed,
                       {QStringLiteral("--interface-mask"), QStringLiteral("0xff")})) {
        std::fprintf(stderr, "bench_ctl: %s\n", qPrintable(modules.errorText()));
        return false;
    }
    QTemporaryDir folder;
    QFile sheet(folder.filePath(QStringLiteral("sheet.csv")));
    if (!sheet.open(QIODevice::WriteOnly) || sheet.write(applySheet(modules.uids())) < 0) {
        return false;
    }
    // Closing writes out what QFile still buffers. Without it confdevctl could read a sheet that
    // lacks its last rows.
    sheet.close();
    const QString report = folder.filePath(QStringLiteral("report.csv"));
    QStringList arguments;
    if (!history.isEmpty()) {
        arguments << QStringLiteral("--history") << history;
    }
    // In its own folder: the history file lands there unless told otherwise.
    const Run run = runCtl(arguments + QStringList{QStringLiteral("apply"), sheet.fileName(),
                                                   QStringLiteral("--report"), report},
                           folder.path());
    figures->modules = moduleCount;
    figures->seconds = run.ms / 1000.0;
    figures->exitCode = run.exitCode;
    // Read whatever the exit code was, so the rows that succeeded in a partly failed apply are
    // still counted.
    figures->verified = verifiedRows(report);
    // An apply that ends with an error is still a measurement: it is printed and true is returned.
    // Callers judge it by verified and exitCode; false is kept for a bench that could not be set
    // up.
    if (run.exitCode != 0) {
        std::fprintf(stderr, "bench_ctl: apply to %d modules ended with %d:\n%s\n", moduleCount, run.exitCode,
                     qPrintable(run.err.right(2000)));
    }
    return true;
}

// ---- Apply with the history on a server ------------------------------------------

const int kHistoryModules = 1000;
const int kHistoryRounds = 3;

// One entry for each kind of store. The lists grow together, one element a round, so the same
// index means the same round in all of them.
struct HistoryStoreFigures
{
    QString store;
    QString key; // its figure in the bench line
    QVector<double> seconds;
    QVector<int> rows; // found in the store after each round
    QVector<int> verified;
    QStringList exitCodes;
};

// Returns -1 when the store cannot be read, which keeps that case apart from the 0 of an empty
// store. It is opened read-only, as counting must not change it.
int rowsIn(const QString &location)
{
    HistoryStore store(location, HistoryStore::Access::ReadOnly);
    QVector<HistoryEntry> entries;
    return store.read(HistoryFilter(), &entries) ? entries.size() : -1;
}

// One round on each store in turn, so the machine's noise falls on both.
bool measureHistoryStores(QVector<HistoryStoreFigures> *figures)
{
    PostgresServer server;
    server.setSyncToDisk(true); // as a site's server keeps its data
    if (!server.start()) {
        std::fprintf(stderr, "bench_ctl: %s\n", qPrintable(server.problem()));
        return false;
    }
    QTemporaryDir files;
    // confdevctl's outbox (its per-user folder) is the bench's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(files.filePath(QStringLiteral("data"))));
    // Asked for only after XDG_DATA_HOME is set, since the path follows from it; earlier it would
    // name the user's own outbox, which is deleted below. The confdevctl processes inherit the
    // variable and so use the same place.
    const QString outboxPath = HistoryLocation::outboxPath();
    // A socket folder no server listens in: every row goes to the outbox.
    const QString serverDown = QStringLiteral("postgresql://%1@%2/down")
                                   .arg(QLatin1String(PostgresServer::kUser),
                                        QString::fromLatin1(QUrl::toPercentEncoding(files.path())));
    *figures = {HistoryStoreFigures{QStringLiteral("SQLite file"), QStringLiteral("sqliteSeconds"), {}, {}, {}, {}},
                HistoryStoreFigures{QStringLiteral("PostgreSQL server (local socket)"),
                                    QStringLiteral("postgresqlSeconds"), {}, {}, {}, {}},
                HistoryStoreFigures{QStringLiteral("PostgreSQL server down (rows to the outbox)"),
                                    QStringLiteral("outboxSeconds"), {}, {}, {}, {}}};
    for (int round = 0; round < kHistoryRounds; ++round) {
        // A new database a round (bench0, bench1, bench2), like the new SQLite file, so that each
        // count of rows starts from zero.
        const QString database = QStringLiteral("bench%1").arg(round);
        if (!server.createDatabase(database)) {
            std::fprintf(stderr, "bench_ctl: %s\n", qPrintable(server.problem()));
            return false;
        }
        // The order must be that of the entries in figures, because one index picks both the
        // location and the entry its results go to.
        const QStringList locations{files.filePath(QStringLiteral("history%1.sqlite").arg(round)),
                                    server.address(database), serverDown};
        for (int store = 0; store < locations.size(); ++store) {
            ApplyFigures apply;
            // Each store gets freshly started modules, so all three do the same work. Starting
            // them is not part of the time, which covers the confdevctl run alone.
            if (!measureApply(kHistoryModules, &apply, locations.at(store))) {
                return false;
            }
            HistoryStoreFigures &entry = (*figures)[store];
            entry.seconds << apply.seconds;
            entry.verified << apply.verified;
            entry.exitCodes << QString::number(apply.exitCode);
            const bool down = locations.at(store) == serverDown;
            // With the server down there is no store to read, so the rows are counted where they
            // wait instead.
            entry.rows << (down ? HistoryOutbox(outboxPath).waiting() : rowsIn(locations.at(store)));
            // The outbox has the same path in every round, unlike the other two stores. Left in
            // place, 1000 rows from one round would make the next one of that size show 2000.
            if (down) {
                QFile::remove(outboxPath);
            }
        }
    }
    return true;
}

void printHistoryStores(const QVector<HistoryStoreFigures> &figures)
{
    // Relies on the SQLite entry being first, as measureHistoryStores lays them out; the list must
    // not be empty.
    const double sqlite = Bench::median(figures.constFirst().seconds);
    QList<QStringList> rows;
    QJsonObject line{{QStringLiteral("modules"), kHistoryModules}};
    for (const HistoryStoreFigures &entry : figures) {
        QStringList runs;
        QStringList counts;
        for (int round = 0; round < entry.seconds.size(); ++round) {
            runs << Bench::fixed(entry.seconds.at(round), 2);
            // Rows in the store come first and verified modules second, so -1/1000 means that the
            // apply worked but its store could not be read.
            counts << QStringLiteral("%1/%2").arg(entry.rows.at(round)).arg(entry.verified.at(round));
        }
        const double median = Bench::median(entry.seconds);
        // The fourth column is the ratio to the SQLite median: 11 s against 10 s gives 1.100, just
        // within the goal, and SQLite's own row shows 1.000.
        rows.append({entry.store, Bench::fixed(median, 2), runs.join(QStringLiteral(" / ")),
                     Bench::fixed(median / sqlite, 3), counts.join(QLatin1Char(' ')),
                     entry.exitCodes.join(QLatin1Char(' '))});
        line.insert(entry.key, median);
    }
    Bench::printTable(
        QStringLiteral("confdevctl apply to %1 modules (a new IP and MQTT client id each, search "
                       "wait 1400 ms included), the history in each store, rounds in turn")
            .arg(kHistoryModules),
        {QStringLiteral("history"), QStringLiteral("s (median)"), QStringLiteral("runs (s)"),
         QStringLiteral("of SQLite (goal <= 1.10)"), QStringLiteral("rows in the store / modules verified"),
         QStringLiteral("exit codes")},
        rows);
    Bench::printBenchLine(QStringLiteral("confdevctl-apply-history"), line);
}

// ---- Sheet check at scale ---------------------------------------------------

// The most modules one search round lists; the rows of a larger sheet past
// them name uids no module has.
const int kCheckModules = 10000;
const int kCheckSeed = 44;
const int kCheckRounds = 3;
// The first size gives every module one row; the second leaves 90,000 rows without a module. The
// title in printSheetChecks has these numbers as text and must be changed along with them.
const int kCheckRowCounts[] = {10000, 100000};

// One entry for each pair of program and sheet size, filled over the rounds. seconds and exitCodes
// get an element for each run made, beyondSearch only for those that can be compared with the
// one-row sheet.
struct CheckFigures
{
    QString program;
    int rows = 0; // 1: the search and the reads alone
    QVector<double> seconds;
    QVector<double> beyondSearch; // against the one-row sheet of the same round
    QVector<int> exitCodes;
    // The highest count of all rounds; a round that found fewer modules does not lower it.
    int found = 0;
    // Once set, the pair is left out of the remaining rounds, so its lists can be shorter than the
    // others.
    bool capped = false;
    QString out; // of the last round
    QString err;
};

// Every module a new address and client id; rows past the modules name
// uids no module has (each an error: not found).
QByteArray checkSheet(const QStringList &uids, int rows)
{
    QByteArray sheet = "uid,eth.ip,eth.mask,eth.gateway,mqtt.clientId\n";
    for (int index = 0; index < rows; ++index) {
        // The made-up uid is "ee" and the index as 22 hexadecimal digits: index 10000 is 2710, so
        // 18 zeros stand between "ee" and "2710". The index keeps each of them different.
        const QString uid = index < uids.size() ? uids.at(index)
                                                : QStringLiteral("ee%1").arg(index, 22, 16, QLatin1Char('0'));
        sheet += QStringLiteral("%1,10.%2.%3.%4,255.0.0.0,10.0.0.1,sheet-%5\n")
                     .arg(uid)
                     .arg(1 + index / 62500)
                     .arg(index / 250 % 250)
                     .arg(index % 250 + 2)
                     .arg(index)
                     .toUtf8();
    }
    return sheet;
}

// Depends on the wording of confdevctl's message. If the sentence is absent, as in a run ended
// before it was written, the result is 0.
int foundModules(const QString &err)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("found (\\d+) module\\(s\\)")).match(err);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

struct CheckOptions
{
    QString baseline; // another build's confdevctl, or empty
    // For baseline runs alone; this build's runs are held to kLongestRunMs.
    int baselineCapSeconds = 240;
};

// Dry runs of each sheet by each program in turn, round after round; a
// baseline run that reaches the cap is not repeated.
bool measureSheetChecks(const CheckOptions &options, QVector<CheckFigures> *figures)
{
    // All rounds and both programs can share one set of modules, since a dry run checks the sheet
    // without applying it.
    UdpModules modules;
    if (!modules.start(kCheckModules, kCheckSeed,
                       {QStringLiteral("--interface-mask"), QStringLiteral("0xff")})) {
        std::fprintf(stderr, "bench_ctl: %s\n", qPrintable(modules.errorText()));
        return false;
    }
    QTemporaryDir folder;
    // The one-row sheet must stay first: larger sheets subtract its time from the same round, so
    // it has to have run by then.
    QVector<int> rowCounts{1};
    for (int rows : kCheckRowCounts) {
        rowCounts << rows;
    }
    // Filled in the order of rowCounts, so that a size's position there also finds its file.
    QStringList sheets;
    for (int rows : rowCounts) {
        QFile sheet(folder.filePath(QStringLiteral("sheet-%1.csv").arg(rows)));
        if (!sheet.open(QIODevice::WriteOnly) || sheet.write(checkSheet(modules.uids(), rows)) < 0) {
            return false;
        }
        sheets << sheet.fileName();
    }
    QStringList programs{builtCtl()};
    if (!options.baseline.isEmpty()) {
        programs << options.baseline;
    }
    // The entries lie program by program, each with its sizes in the order of rowCounts. The loop
    // below depends on it: index 5, the baseline's 100,000 rows, has position 2 among the sizes,
    // and 5 - 2 = 3 is the baseline's one-row entry.
    for (const QString &program : programs) {
        for (int rows : rowCounts) {
            CheckFigures entry;
            entry.program = program;
            entry.rows = rows;
            figures->append(entry);
        }
    }
    for (int round = 0; round < kCheckRounds; ++round) {
        for (int index = 0; index < figures->size(); ++index) {
            CheckFigures &entry = (*figures)[index];
            if (entry.capped) {
                continue;
            }
            const bool isBaseline = entry.program != builtCtl();
            const int longestMs = isBaseline ? options.baselineCapSeconds * 1000 : kLongestRunMs;
            const Run run = runProgram(entry.program,
                                       {QStringLiteral("apply"), sheets.at(rowCounts.indexOf(entry.rows)),
                                        QStringLiteral("--dry-run")},
                                       folder.path(), longestMs, &entry.out);
            // A negative code alone could also be a crash or a failed start; only together with a
            // time that reached the limit does it mean that the run was cut off.
            entry.capped = run.exitCode < 0 && run.ms >= longestMs;
            entry.seconds << run.ms / 1000.0;
            entry.exitCodes << run.exitCode;
            entry.found = qMax(entry.found, foundModules(run.err));
            // Replaced in each round, like out, so the comparison of the two programs uses the
            // last one.
            entry.err = run.err;
            // The one-row sheet of the same program runs just before.
            const CheckFigures &alone = figures->at(index - rowCounts.indexOf(entry.rows));
            // A capped run has no real duration, so no difference is taken from it. Otherwise 9.5
            // s for a large sheet and 6.0 s for the one-row sheet leave 3.5 s for the additional
            // rows.
            if (entry.rows > 1 && !entry.capped) {
                entry.beyondSearch << run.ms / 1000.0 - alone.seconds.constLast();
            }
        }
    }
    return true;
}

QString programName(const QString &program)
{
    return program == builtCtl() ? QStringLiteral("this build") : program;
}

void printSheetChecks(const QVector<CheckFigures> &figures)
{
    QList<QStringList> rows;
    QJsonObject line;
    for (const CheckFigures &entry : figures) {
        QStringList exits;
        for (int code : entry.exitCodes) {
            // A crash or a failed start shows as "ended" too, because the code is -1 for them as
            // well.
            exits << (code < 0 ? QStringLiteral("ended") : QString::number(code));
        }
        QStringList runs;
        for (double seconds : entry.seconds) {
            runs << Bench::fixed(seconds, 2);
        }
        // A capped pair shows the time of its cut-off run as a lower bound, for example "> 240
        // (ended at the cap)", in place of a median.
        const QString total =
            entry.capped
                ? QStringLiteral("> %1 (ended at the cap)").arg(Bench::fixed(entry.seconds.constLast(), 0))
                : Bench::fixed(Bench::median(entry.seconds), 2);
        // The column beyond the search stays blank for the one-row sheet, which is itself the
        // reference, and for a capped pair.
        rows.append(
            {QString::number(entry.rows), programName(entry.program), total, runs.join(QStringLiteral(" / ")),
             entry.rows == 1 || entry.capped ? QString() : Bench::fixed(Bench::median(entry.beyondSearch), 2),
             QString::number(entry.found), exits.join(QLatin1Char(' '))});
        // Program and size make the key unique: check10000 becomes check10000Seconds, and the
        // baseline's counterpart is baselineCheck10000Seconds.
        const QString key =
            (entry.program == builtCtl() ? QStringLiteral("check") : QStringLiteral("baselineCheck")) +
            QString::number(entry.rows);
        // A capped pair keeps its key with the value -1, which no measured time can be; its
        // BeyondSearch key is left out altogether.
        line.insert(key + QStringLiteral("Seconds"), entry.capped ? -1 : Bench::median(entry.seconds));
        if (entry.rows > 1 && !entry.capped) {
            line.insert(key + QStringLiteral("BeyondSearchSeconds"), Bench::median(entry.beyondSearch));
        }
    }
    Bench::printTable(
        QStringLiteral("confdevctl apply --dry-run on %1 modules (search wait 1400 ms): sheets of 1 "
                       "row (search and reads alone), 10,000 rows (every module), 100,000 rows (90,000 "
                       "of them uids no module has)")
            .arg(kCheckModules),
        {QStringLiteral("rows"), QStringLiteral("program"), QStringLiteral("s (median)"),
         QStringLiteral("runs (s)"), QStringLiteral("beyond the search and reads (s, median)"),
         QStringLiteral("modules found"), QStringLiteral("exit codes")},
        rows);
    Bench::printBenchLine(QStringLiteral("confdevctl-sheet-check"), line);
}

// Whether both programs told the same for a sheet both finished.
void printSameOutput(const QVector<CheckFigures> &figures)
{
    for (const CheckFigures &entry : figures) {
        for (const CheckFigures &other : figures) {
            // Picks pairs of this build and another program on the same sheet. Without a baseline
            // no pair matches and nothing is printed.
            if (entry.program == builtCtl() && other.program != builtCtl() && entry.rows == other.rows &&
                entry.rows > 1 && !other.capped) {
                // section() from field 1 drops the first line of the error output: "a\nb\nc" is
                // compared as "b\nc". Programs that differ in that line alone therefore count as
                // the same.
                const bool same = entry.out == other.out && entry.err.section(QLatin1Char('\n'), 1) ==
                                                                other.err.section(QLatin1Char('\n'), 1);
                std::printf("%d rows: output and problems %s the baseline's\n", entry.rows,
                            same ? "the same as" : "DIFFERENT from");
            }
        }
    }
}

// The first occurrence counts. An option at the very end has no value after it and gives an empty
// text, just as if it had not been given.
QString valueOf(const QStringList &arguments, const QString &option)
{
    const int at = arguments.indexOf(option);
    return at >= 0 ? arguments.value(at + 1) : QString();
}

int moduleCountFrom(const QStringList &arguments)
{
    // Without the option it is 1000 modules. Text that is not a number becomes 0, which main
    // raises to 1.
    const QString count = valueOf(arguments, QStringLiteral("--modules"));
    return count.isEmpty() ? 1000 : count.toInt();
}

// Each size against as many applies to one module, one after another.
bool printApply(const QVector<ApplyFigures> &applies)
{
    // The reference for the "of N x one module" column, so the first entry must be the run with
    // one module; kApplySizes begins with 1 for that.
    const double oneModule = applies.constFirst().seconds;
    QList<QStringList> rows;
    QJsonObject line;
    bool allVerified = true;
    for (const ApplyFigures &figures : applies) {
        // With 1.6 s for one module and 6.4 s for 100, the row reads 64 ms per module, (6.4 - 1.4)
        // * 1000 / 100 = 50 ms beyond the search wait, and 6.4 / (1.6 * 100) = 0.040 of a hundred
        // single applies.
        rows.append({QString::number(figures.modules), Bench::fixed(figures.seconds, 2),
                     Bench::fixed(figures.seconds * 1000.0 / figures.modules),
                     Bench::fixed((figures.seconds - kSearchWaitSeconds) * 1000.0 / figures.modules),
                     Bench::fixed(figures.seconds / (oneModule * figures.modules), 3),
                     QStringLiteral("%1 / %2").arg(figures.verified).arg(figures.exitCode)});
        line.insert(QStringLiteral("applySeconds%1").arg(figures.modules), figures.seconds);
        line.insert(QStringLiteral("applyVerified%1").arg(figures.modules), figures.verified);
        // One unverified row or one non-zero exit code at any size makes the result false, and
        // with it the exit code of the bench.
        allVerified = allVerified && figures.verified == figures.modules && figures.exitCode == 0;
    }
    Bench::printTable(QStringLiteral("confdevctl apply: a new IP and MQTT client id for every module, search "
                                     "wait 1400 ms included"),
                      {QStringLiteral("modules"), QStringLiteral("s"), QStringLiteral("ms per module"),
                       QStringLiteral("ms per module beyond the search wait"),
                       QStringLiteral("of N x one module"), QStringLiteral("rows verified / exit")},
                      rows);
    Bench::printBenchLine(QStringLiteral("confdevctl-apply"), line);
    return allVerified;
}

} // namespace

int main(int argc, char *argv[])
{
    // Checked before any process is started. The code 3 keeps a refusal apart from the 1 of a
    // failed bench.
    if (Bench::refuseOutsidePrivateNetwork()) {
        return 3;
    }
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // At least one module, so that a zero, negative or unreadable count still measures something.
    const int moduleCount = qMax(1, moduleCountFrom(arguments));
    CheckOptions checkOptions;
    checkOptions.baseline = valueOf(arguments, QStringLiteral("--baseline"));
    // The default cap stays unless a value was given; 60 would end a baseline run after 60,000 ms.
    if (!valueOf(arguments, QStringLiteral("--baseline-cap")).isEmpty()) {
        checkOptions.baselineCapSeconds = valueOf(arguments, QStringLiteral("--baseline-cap")).toInt();
    }
    QVector<CheckFigures> checks;
    // Runs in place of the other measurements. It returns 0 once everything has been measured,
    // whatever the ratio or the row counts show.
    if (arguments.contains(QStringLiteral("--history-server-only"))) {
        QVector<HistoryStoreFigures> stores;
        if (!measureHistoryStores(&stores)) {
            return 1;
        }
        printHistoryStores(stores);
        return 0;
    }
    // The same holds here: slow, capped or differing runs are printed but do not change the exit
    // code.
    if (arguments.contains(QStringLiteral("--sheet-check-only"))) {
        if (!measureSheetChecks(checkOptions, &checks)) {
            return 1;
        }
        printSheetChecks(checks);
        printSameOutput(checks);
        return 0;
    }

    BackupFigures backup;
    SerialFigures serial;
    QVector<ApplyFigures> applies;
    // The serial read is not tried when the backup could not be measured.
    if (!measureBackup(moduleCount, &backup) || !measureSerialRead(&serial)) {
        return 1;
    }
    // Goes through the sizes in their order, so the run with one module becomes the first entry,
    // as printApply needs.
    for (int size : kApplySizes) {
        ApplyFigures figures;
        if (!measureApply(size, &figures)) {
            return 1;
        }
        applies.append(figures);
    }
    // Both waits come from the program's own code, so the figure follows when they change. The
    // table's label has 20 ms and 300 ms as text and does not.
    const double waitsMs = ModeSwitchCommand::lineTimeMs(kSerialBaud) + SerialOpening::kSwitchSettleMs;
    // Each median is taken by itself, so the time beyond wire and waits is a difference of
    // medians, and its parts may come from different rounds.
    const double serialMs = Bench::median(serial.totalMs);
    const double wireMs = Bench::median(serial.wireMs);
    const double startMs = Bench::median(serial.startMs);
    // max_element needs at least one entry to point at; measureBackup has added one a round
    // whenever it returns true.
    const int worstMissing = *std::max_element(backup.missing.cbegin(), backup.missing.cend());
    QStringList exitCodes;
    for (int code : backup.exitCodes) {
        exitCodes << QString::number(code);
    }

    // What is left after wire and waits is the tool's own share: a read of 700 ms with 300 ms on
    // the wire and 325 ms of waits leaves 75 ms, and the last row tells how much of that is the
    // process start. The goal column is filled only where a figure has a target, such as 9000
    // requests for 1000 modules.
    Bench::printTable(
        QStringLiteral("confdevctl: backup of %1 Ethernet modules, read of a serial module at %2 baud")
            .arg(moduleCount)
            .arg(kSerialBaud),
        {QStringLiteral("figure"), QStringLiteral("value"), QStringLiteral("goal")},
        {{QStringLiteral("backup, search wait 1400 ms included (s, median of %1)").arg(kRounds),
          Bench::fixed(Bench::median(backup.seconds), 2), QString()},
         {QStringLiteral("backup rounds (s)"),
          QStringLiteral("%1 / %2 / %3")
              .arg(Bench::fixed(backup.seconds.value(0), 2), Bench::fixed(backup.seconds.value(1), 2),
                   Bench::fixed(backup.seconds.value(2), 2)),
          QString()},
         {QStringLiteral("modules missing (worst round) / exit codes"),
          QStringLiteral("%1 / %2").arg(worstMissing).arg(exitCodes.join(QLatin1Char(' '))),
          QStringLiteral("0")},
         // The search answer, the read of the device information that confirms
         // the module, and seven blocks.
         {QStringLiteral("requests received by the modules (one round)"), QString::number(backup.requests),
          QString::number(moduleCount * 9)},
         {QStringLiteral("serial read, process start to exit (ms, median of %1)").arg(kSerialRounds),
          Bench::fixed(serialMs), QString()},
         {QStringLiteral("wire time of its %1 bytes at 11 bits a byte (ms)").arg(serial.bytes),
          Bench::fixed(wireMs), QString()},
         {QStringLiteral("connect waits: command on the line + 20 ms, then 300 ms (ms)"),
          Bench::fixed(waitsMs), QString()},
         {QStringLiteral("wire + waits (ms)"), Bench::fixed(wireMs + waitsMs), QString()},
         {QStringLiteral("beyond wire + waits (ms)"), Bench::fixed(serialMs - wireMs - waitsMs), QString()},
         {QStringLiteral("of which the process alone, confdevctl --version (ms)"), Bench::fixed(startMs),
          QString()}});
    Bench::printBenchLine(QStringLiteral("confdevctl"),
                          QJsonObject{{QStringLiteral("modules"), moduleCount},
                                      {QStringLiteral("backupSeconds"), Bench::median(backup.seconds)},
                                      {QStringLiteral("backupMissingWorst"), worstMissing},
                                      {QStringLiteral("backupRequests"), backup.requests},
                                      {QStringLiteral("serialBaud"), kSerialBaud},
                                      {QStringLiteral("serialReadMs"), serialMs},
                                      {QStringLiteral("serialWireMs"), wireMs},
                                      {QStringLiteral("serialWaitsMs"), waitsMs},
                                      {QStringLiteral("serialBytes"), serial.bytes},
                                      {QStringLiteral("processStartMs"), startMs}});
    // The verdict is kept until the end, so the sheet checks are still measured and printed after
    // an apply that failed.
    const bool allVerified = printApply(applies);
    if (!measureSheetChecks(checkOptions, &checks)) {
        return 1;
    }
    printSheetChecks(checks);
    printSameOutput(checks);
    // Success takes a file from every module in each backup round and every apply fully verified.
    // Times, the request count and the comparison with the baseline are reported only.
    return worstMissing == 0 && allVerified ? 0 : 1;
}
