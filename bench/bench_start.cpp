// Start and memory: from process start to the first expose of the main
// window (offscreen), and the resident memory of the idle window. The child
// does what main.cpp does; the parent starts it and reads its figures. The
// real confdev binary is timed from outside as well.
#include "benchsupport.h"
#include "testsupport.h"

#include "appsettings.h"
#include "llog.h"
#include "ui/confdevui.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

const int kRounds = 7;
const int kIdleMs = 1000;
// runOnce() passes this as the only argument, and main() compares it with argv[1] to tell the
// measured copy from the measuring parent.
const char kChildSwitch[] = "--child";

// CLOCK_MONOTONIC counts from one origin for the whole machine, so a stamp printed by the child
// can be subtracted from one taken in the parent.
qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Milliseconds since the kernel started this process (/proc/self/stat field
// 22, in clock ticks: 10 ms steps), measured against /proc/uptime.
double msSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray text = stat.readAll();
    // Fields after the command name, which may hold blanks: field 3 first.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // The list begins with field 3, so field 22 sits at index 22 - 3 = 19. With 100 ticks a
    // second, 123400 ticks mean a start 1234.00 s after boot; an uptime of 1234.25 then gives 250
    // ms.
    const double startSeconds = fields.value(19).toDouble() / sysconf(_SC_CLK_TCK);
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble();
    return (upSeconds - startSeconds) * 1000.0;
}

// Takes a copy, since sorting reorders it. Seven values give the one at index 3; 1, 2, 3, 4 give
// (2 + 3) / 2 = 2.5. Unqualified calls in this program land here and not in Bench::median(), which
// answers 0 instead of -1 for no values.
double median(QVector<double> values)
{
    if (values.isEmpty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}

// Notes the first expose of any window and reports it once.
class ExposeWatcher : public QObject
{
public:
    bool exposed = false;
    std::function<void()> onFirstExpose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // As a filter on the application this sees the events of every object in the main thread.
        // Qt also sends Expose when a window stops being visible, hence the isExposed() check
        // below.
        if (!exposed && event->type() == QEvent::Expose) {
            auto *window = qobject_cast<QWindow *>(watched);
            if (window && window->isExposed()) {
                // Set before the callback runs, so a further expose can't report a second time.
                exposed = true;
                onFirstExpose();
            }
        }
        // The filter only watches: returning true would swallow the event and the window would
        // never get its expose.
        return QObject::eventFilter(watched, event);
    }
};

// installTranslator() doesn't take ownership, so the translator is kept at file scope, where it
// outlives the application object in runChild().
QTranslator appTranslator;

// What main.cpp does, with the first expose reported on standard output.
int runChild(int argc, char *argv[])
{
    // Takes effect only if set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    initLog();
    QApplication app(argc, argv);
    ExposeWatcher watcher;
    watcher.onFirstExpose = [&]() {
        // The clock is read first, so that formatting and printing aren't counted in the figure.
        const qint64 at = monotonicNs();
        std::printf("EXPOSED %lld %.1f\n", static_cast<long long>(at), msSinceProcessStart());
        std::fflush(stdout);
        // The memory is read only after the idle time, from the running event loop. The quit()
        // then ends the child, which is what the parent's waitForFinished() waits for.
        QTimer::singleShot(kIdleMs, &app, [&app]() {
            std::printf("RSS %lld\n", static_cast<long long>(Bench::residentKb()));
            std::fflush(stdout);
            app.quit();
        });
    };
    // Installed before the window is created, so its first expose can't be missed.
    app.installEventFilter(&watcher);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    appSettings = new QSettings(QStringLiteral("App.ini"), QSettings::IniFormat);
    const bool english = appSettings->value(QStringLiteral("Language")).toString() == QLatin1String("EN");
    // Any language other than EN, a missing entry included, selects the zh_CN catalogue. If
    // loading fails, the window comes up with its untranslated texts. This has to precede the
    // window, as tr() uses the translators installed when it is called.
    if (appTranslator.load(english ? QStringLiteral("ioSetupWizard7_en_GB.qm")
                                   : QStringLiteral("ioSetupWizard7_zh_CN.qm"))) {
        QApplication::installTranslator(&appTranslator);
    }
    ConfDevUI window;
    window.show();
    return app.exec();
}

// The figures of one start. A figure stays at -1 when it was not obtained.
struct Round
{
    double exposeMs = -1;    // from just before the parent starts the child
    double statStartMs = -1; // the child's own view from /proc/self/stat
    qint64 residentKb = -1;
};

Round runOnce(const QString &program)
{
    Round round;
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // Anything the child writes to standard error is dropped, so standard output is all there is
    // to parse.
    child.setStandardErrorFile(QProcess::nullDevice());
    const qint64 startNs = monotonicNs();
    child.start(program, {QString::fromLatin1(kChildSwitch)});
    // The wait covers start, expose and idle time together. A child that fails to start or
    // overruns the 30 s leaves all figures at -1.
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(3000);
        return round;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.value(0) == "EXPOSED") {
            // Both stamps are in ns: 5250000000 from the child less a startNs of 5000000000 gives
            // 250 ms. value() yields an empty field where a line is too short, so the empty piece
            // after the last newline matches neither branch.
            round.exposeMs = (fields.value(1).toLongLong() - startNs) / 1e6;
            round.statStartMs = fields.value(2).toDouble();
        } else if (fields.value(0) == "RSS") {
            round.residentKb = fields.value(1).toLongLong();
        }
    }
    return round;
}

// The real program: until its window is built (its last constructor log
// line), and its resident memory once it has idled.
Round runConfdev()
{
    Round round;
    QProcess confdev;
    confdev.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 startNs = monotonicNs();
    confdev.start(TestSupport::builtProgram(QStringLiteral("confdev")), QStringList());
    QByteArray said;
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 20000 && confdev.state() != QProcess::NotRunning) {
        // Returns as soon as output arrives and after 5 ms at the latest, which keeps the time
        // stamp below close to the moment the line was written.
        confdev.waitForReadyRead(5);
        // A read can end in the middle of a line, so the output is collected and searched as a
        // whole.
        said += confdev.readAll();
        if (said.contains("create UdPMbFunction.") &&
            said.indexOf('\n', said.lastIndexOf("SearchDev eth bind")) > 0) {
            round.exposeMs = (monotonicNs() - startNs) / 1e6;
            break;
        }
    }
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < kIdleMs) {
        confdev.waitForReadyRead(50);
        // The output is still drained while the program idles, so that it can't block on a full
        // pipe; the text itself is no longer needed.
        confdev.readAll();
    }
    // Has to come before terminate(): the process id and its memory figure exist only while the
    // program runs.
    round.residentKb = TestSupport::residentKilobytesOf(confdev.processId());
    confdev.terminate();
    if (!confdev.waitForFinished(3000)) {
        // If the polite request is not answered within 3 s the process is killed, and the second
        // wait collects it before QProcess is destroyed.
        confdev.kill();
        confdev.waitForFinished(3000);
    }
    return round;
}

} // namespace

int main(int argc, char *argv[])
{
    // The window binds its UDP port when it is built.
    if (Bench::refuseOutsidePrivateNetwork()) {
        return 3;
    }
    // A platform chosen by the caller wins. The variable is set before any application object
    // exists, as the platform is picked at construction, and both measured programs inherit it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Decided before the parent's application object is made, because a process may hold only one
    // and the child needs a QApplication.
    if (argc > 1 && qstrcmp(argv[1], kChildSwitch) == 0) {
        return runChild(argc, argv);
    }
    QCoreApplication app(argc, argv);
    QVector<double> expose, statStart, resident, confdevBuilt, confdevResident;
    double firstExpose = -1;
    for (int k = 0; k < kRounds; ++k) {
        const Round round = runOnce(QCoreApplication::applicationFilePath());
        // The first start is also kept apart: it may have to read from disk what later starts find
        // in the file cache.
        if (k == 0) {
            firstExpose = round.exposeMs;
        }
        expose << round.exposeMs;
        statStart << round.statStartMs;
        resident << round.residentKb / 1024.0;
        // Each helper waits for its process before returning, so the two kinds of start take turns
        // and don't slow each other down.
        const Round real = runConfdev();
        confdevBuilt << real.exposeMs;
        confdevResident << real.residentKb / 1024.0;
    }
    const double startMs = median(expose);
    const double idleMb = median(resident);
    Bench::printTable(QStringLiteral("Start and memory (median of %1 starts, offscreen)").arg(kRounds),
                      {QStringLiteral("figure"), QStringLiteral("value"), QStringLiteral("goal")},
                      {{QStringLiteral("process start -> window first exposed (ms)"), Bench::fixed(startMs),
                        QStringLiteral("<= 300")},
                       {QStringLiteral("  first of the starts (ms)"), Bench::fixed(firstExpose), QString()},
                       {QStringLiteral("  same, seen from /proc/self/stat (10 ms steps)"),
                        Bench::fixed(median(statStart)), QString()},
                       {QStringLiteral("VmRSS of the idle window, 1 s after the expose (MB)"),
                        Bench::fixed(idleMb), QStringLiteral("<= 60")},
                       {QStringLiteral("confdev binary: start -> window built, timed outside (ms)"),
                        Bench::fixed(median(confdevBuilt)), QString()},
                       {QStringLiteral("confdev binary: VmRSS idle (MB)"),
                        Bench::fixed(median(confdevResident)), QStringLiteral("<= 60")}});
    // The JSON line carries the unrounded medians, while the table shows one decimal.
    Bench::printBenchLine(QStringLiteral("start_and_memory"),
                          QJsonObject{{QStringLiteral("rounds"), kRounds},
                                      {QStringLiteral("startToExposeMs"), startMs},
                                      {QStringLiteral("firstStartToExposeMs"), firstExpose},
                                      {QStringLiteral("statStartToExposeMs"), median(statStart)},
                                      {QStringLiteral("idleRssMb"), idleMb},
                                      {QStringLiteral("confdevStartToBuiltMs"), median(confdevBuilt)},
                                      {QStringLiteral("confdevIdleRssMb"), median(confdevResident)}});
    // The goals are only printed for comparison; the exit code doesn't depend on them.
    return 0;
}
