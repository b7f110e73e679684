// The window's event loop while another program holds history.sqlite's
// write lock (an open sqlite3 session, a backup tool): the real main window
// writes a module's Ethernet block several times over UDP to modsim, each
// write is recorded as the window does it, and a 1 ms timer measures the
// longest stall of the event loop from the first click until the last
// write is answered. Then the lock goes, and the benchmark counts the rows
// that reach the file. The same source builds against an earlier tree
// (bench_history_baseline) for figures side by side.
#include "appsettings.h"
#include "benchsupport.h"
#include "prj/history/historystore.h"
#include "udpmodules.h"
#include "ui/windowhistory.h"
#include "windowdriver.h"

#include <QApplication>
#include <QFile>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cstdio>

namespace {

const char kHoldSwitch[] = "--hold";
const char kEthWritten[] = "写入网口配置成功,重启设备后新配置生效";
const int kWrites = 3;
const int kSearchWaitMs = 8000;
// Long enough for a write that waits out SQLite's whole busy time-out.
const int kWriteWaitMs = 40000;
// How long the rows have to reach the file once the lock is gone.
const int kAfterReleaseMs = 5000;

struct Figures
{
    double longestStallMs = 0;
    int stallsOver50 = 0;
    double writesMs = 0;
    int writesAnswered = 0;
    int rowsWhileLocked = 0;
    int rowsAfterRelease = 0;
    double releaseToRowsMs = -1;
};

// The child: the file as the programs make it, then its write lock held on
// a connection of its own until a line or the end comes on stdin.
int holdLock(const QString &path)
{
    {
        HistoryStore store(path);
        if (!store.record({})) {
            QTextStream(stderr) << "cannot record in " << path << '\n';
            return 1;
        }
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    database.setDatabaseName(path);
    QSqlQuery query(database);
    if (!database.open() || !query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        return 1;
    }
    QTextStream(stdout) << "held" << Qt::endl;
    char line[16];
    if (!fgets(line, sizeof line, stdin)) {
        // The end of the input lets go as a line does.
    }
    query.exec(QStringLiteral("COMMIT"));
    return 0;
}

// Rows the window recorded, read without touching the file's state.
int windowRows(const QString &path)
{
    int rows = 0;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("count"));
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(database);
        if (database.open() &&
            query.exec(QStringLiteral("SELECT COUNT(*) FROM changes WHERE program = 'window'")) &&
            query.next()) {
            rows = query.value(0).toInt();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("count"));
    return rows;
}

int writtenHints(const WindowDriver &driver)
{
    return driver.hints().filter(QString::fromUtf8(kEthWritten)).size();
}

bool openOnEthernet(WindowDriver &driver)
{
    driver.window.show();
    driver.chooseEthernet();
    driver.button("btnConnDev")->click();
    if (!QTest::qWaitFor([&driver]() { return driver.rows() == 1; }, kSearchWaitMs)) {
        return false;
    }
    driver.clickRow(0);
    QTest::qWait(1000); // the module's blocks, read after the search
    return true;
}

Figures measure(WindowDriver &driver, QProcess &holder)
{
    Figures figures;
    const QString path = WindowHistory::path();
    StallMeter meter;
    QElapsedTimer clock;
    meter.start();
    clock.start();
    for (int index = 0; index < kWrites; ++index) {
        driver.edit("ltxIpAddr")
            ->setText(QStringLiteral("010.000.000.%1").arg(30 + index, 3, 10, QLatin1Char('0')));
        driver.button("btnWEthConf")->click();
        if (!QTest::qWaitFor([&driver, index]() { return writtenHints(driver) > index; }, kWriteWaitMs)) {
            break;
        }
    }
    QTest::qWait(500); // the answers' aftermath, recording included
    meter.stop();
    figures.writesMs = clock.elapsed();
    figures.longestStallMs = meter.longestGapMs();
    figures.stallsOver50 = meter.gapsOver(50);
    figures.writesAnswered = writtenHints(driver);
    figures.rowsWhileLocked = windowRows(path);

    holder.write("\n");
    holder.waitForFinished(kWriteWaitMs);
    clock.restart();
    while (clock.elapsed() < kAfterReleaseMs) {
        figures.rowsAfterRelease = windowRows(path);
        if (figures.rowsAfterRelease >= kWrites) {
            figures.releaseToRowsMs = clock.elapsed();
            break;
        }
        QTest::qWait(20);
    }
    return figures;
}

void print(const QString &label, const Figures &figures)
{
    Bench::printTable(
        QStringLiteral("history under a held write lock (%1): %2 Ethernet writes from the window")
            .arg(label)
            .arg(kWrites),
        {QStringLiteral("figure"), QStringLiteral("value")},
        {{QStringLiteral("longest event-loop stall (ms)"), Bench::fixed(figures.longestStallMs)},
         {QStringLiteral("stalls > 50 ms"), QString::number(figures.stallsOver50)},
         {QStringLiteral("writes answered / time (ms)"),
          QStringLiteral("%1 / %2").arg(figures.writesAnswered).arg(Bench::fixed(figures.writesMs, 0))},
         {QStringLiteral("rows in the file while locked"), QString::number(figures.rowsWhileLocked)},
         {QStringLiteral("rows in the file 5 s after the lock went"),
          QString::number(figures.rowsAfterRelease)},
         {QStringLiteral("lock gone to every row written (ms)"),
          figures.releaseToRowsMs < 0 ? QStringLiteral("never") : Bench::fixed(figures.releaseToRowsMs, 0)}});
    Bench::printBenchLine(QStringLiteral("history-lock"),
                          {{QStringLiteral("build"), label},
                           {QStringLiteral("writes"), kWrites},
                           {QStringLiteral("longestStallMs"), figures.longestStallMs},
                           {QStringLiteral("stallsOver50Ms"), figures.stallsOver50},
                           {QStringLiteral("writesAnswered"), figures.writesAnswered},
                           {QStringLiteral("writesMs"), figures.writesMs},
                           {QStringLiteral("rowsWhileLocked"), figures.rowsWhileLocked},
                           {QStringLiteral("rowsAfterRelease"), figures.rowsAfterRelease},
                           {QStringLiteral("releaseToRowsMs"), figures.releaseToRowsMs}});
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == kHoldSwitch) {
        QCoreApplication app(argc, argv);
        return holdLock(QString::fromLocal8Bit(argv[2]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (Bench::refuseOutsidePrivateNetwork()) {
        return 3;
    }
    QApplication app(argc, argv);
    const QString label = QCoreApplication::arguments().value(1, QStringLiteral("this build"));
    QLoggingCategory::setFilterRules(QStringLiteral("log.*=false\ndefault.debug=false\nqt.modbus*=false"));
    QTemporaryDir settingsDir;
    appSettings = new QSettings(settingsDir.filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    // Beside the settings, never the user's own (an earlier tree keeps it there anyway).
    qputenv("CONFDEV_HISTORY", QFile::encodeName(settingsDir.filePath(QStringLiteral("history.sqlite"))));

    UdpModules modules;
    if (!modules.start(1, 61, {QStringLiteral("--interface-mask"), QStringLiteral("0xff")})) {
        QTextStream(stderr) << modules.errorText() << '\n';
        return 1;
    }
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(),
                 {QLatin1String(kHoldSwitch), WindowHistory::path()});
    if (!holder.waitForReadyRead(10000) || holder.readLine().trimmed() != "held") {
        QTextStream(stderr) << "the lock could not be taken\n";
        return 1;
    }
    Figures figures;
    {
        WindowDriver driver;
        if (!openOnEthernet(driver)) {
            QTextStream(stderr) << "the module was not found\n";
            return 1;
        }
        figures = measure(driver, holder);
        driver.window.close();
    }
    print(label, figures);
    return 0;
}
