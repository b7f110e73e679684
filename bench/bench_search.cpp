// Ethernet search at scale: N simulated modules on the segment, one search
// through the real main window, and what the window holds at the end of its
// 1400 ms wait.
#include "benchsupport.h"
#include "messageboxwatcher.h"
#include "testsupport.h"
#include "udpmodules.h"

#include "appsettings.h"
#include "ui/confdevui.h"
#include "ui/trafficmonitordialog.h"
#include "ui/trafficrowsmodel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

const int kReplyGraceMs = 3000; // after the wait: answers still on their way
// Without the tool's lines per exchange the end of the answers cannot be
// seen: a fixed time, long enough for ten thousand modules.
const int kUnloggedReplyGraceMs = 10000;
// With thousands of modules the window is still taking answers after the
// grace: it is over once no result has come for this long.
const int kQuietMs = 1000;
// Bounds two waits separately: the one for the window's closing hint in runSearch and the one in
// waitForQuiet. A run therefore ends even if the hint never comes or results never stop.
const int kWaitLimitMs = 20000;
// The window's search wait, and a second after it: when all the modules that
// answered in time must be listed.
const int kSearchWaitMs = 1400;
// 2400 ms, counted from the moment the connect click returns, because runSearch starts that timer
// after the click.
const int kListedByMs = kSearchWaitMs + 1000;

// ---- What the tool logged: one line per datagram and per stored result ----

struct LogCounts
{
    // Both counters and the time below come from log lines alone. When the logging rules leave
    // those lines out, they stay at 0 although the window works as usual.
    int datagramsRead = 0;
    QHash<QString, int> results; // "R_UART_CONF_V1" -> how many the window stored
    // On the sinceStart clock, not since the click; Report::lastResultMs subtracts the start of
    // the search.
    qint64 lastResultNs = 0;
};

// Qt calls a message handler on whichever thread logs, so each access to counts goes through this
// lock.
QMutex countsMutex;
LogCounts counts;
// Has to be running before countingHandler is installed, since the handler stamps results with it.
QElapsedTimer sinceStart;
QtMessageHandler forwardTo = nullptr;

// Recognises the tool's lines by fixed pieces of their text, so rewording those log lines in the
// program would silently bring the counts to 0. One line can feed both counters; each line is
// passed on whether it was counted or not.
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        // The lock ends with this block, before the text is forwarded, so a slow terminal or file
        // does not hold up another thread that logs or takes a snapshot.
        QMutexLocker locker(&countsMutex);
        if (text.contains(QLatin1String("readFromudpSocket data"))) {
            ++counts.datagramsRead;
        }
        const int at = text.indexOf(QLatin1String("ui deal MbFunction::"));
        if (at >= 0) {
            // The marker is 20 characters long, so what follows it is the key: "ui deal
            // MbFunction::R_UART_CONF_V1" adds one to "R_UART_CONF_V1". A change to the marker
            // needs the same change to this offset.
            ++counts.results[text.mid(at + 20).trimmed()];
            counts.lastResultNs = sinceStart.nsecsElapsed();
        }
    }
    // The tool's own output stays what it is: its cost is part of the figures.
    if (forwardTo) {
        forwardTo(type, context, text);
    }
}

// Returns a copy made under the lock, so the caller can read a consistent set while the handler
// goes on counting. QHash shares its data until one side writes, which keeps the copy cheap.
LogCounts snapshot()
{
    QMutexLocker locker(&countsMutex);
    return counts;
}

// ---- Kernel counters: datagrams dropped for a full receive buffer ----------

qint64 udpCounter(const QByteArray &snmp, const QByteArray &name)
{
    // The file holds two "Udp:" lines, names first and values second, matched by position. With
    // names "InDatagrams NoPorts InErrors" and values "9 0 1", InErrors is index 2 and gives 1.
    // Looking the name up keeps this independent of the columns a kernel has. The "UdpLite:" lines
    // do not match the prefix.
    QList<QByteArray> header;
    for (const QByteArray &line : snmp.split('\n')) {
        if (!line.startsWith("Udp:")) {
            continue;
        }
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        if (header.isEmpty()) {
            header = fields;
        } else {
            // -1 stands for a name the header lacks, and the return after the loop gives the same
            // for text without both lines, such as an empty read.
            const int index = header.indexOf(name);
            return index >= 0 ? fields.value(index).toLongLong() : -1;
        }
    }
    return -1;
}

// The counters are totals for the network namespace this process runs in, over all its sockets and
// since the namespace began. Only the difference between two readings says anything about one
// search, which is why main reads them before and after.
QByteArray toolSnmp()
{
    QFile file(QStringLiteral("/proc/net/snmp"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs cat through the script so that the counters are read where the script puts the process, not
// in this one. The wait blocks for at most 5 s; if nothing was printed, the result is empty and
// udpCounter turns it into -1.
QByteArray segmentSnmp()
{
    QProcess cat;
    cat.start(TestSupport::sourcePath(QStringLiteral("scripts/on-segment")),
              {QStringLiteral("cat"), QStringLiteral("/proc/net/snmp")});
    cat.waitForFinished(5000);
    return cat.readAllStandardOutput();
}

// ---- The modules' side, from modsim's journal -------------------------------

struct ModuleTruth
{
    QHash<int, QVector<int>> blocks; // start -> values of the last read answered
    QHash<int, int> requests;        // start -> reads received
};

// Totals over the whole segment beside the truth for each uid. The requests here count every read
// received; the hash of the same name in ModuleTruth splits them by start register.
struct JournalTally
{
    QHash<QString, ModuleTruth> modules;
    int requests = 0;
    int replies = 0;
    int dropped = 0;
    int duplicateReads = 0;
};

// Sorts each journal line into one of three kinds. A line with an "event" is tested first and
// never counts as traffic, whatever its direction says; "rx" is a read that reached a module and
// "tx" an answer it sent.
JournalTally readJournal(const UdpModules &modules)
{
    JournalTally tally;
    for (const QJsonObject &line : modules.journal()) {
        const QString uid = line.value(QStringLiteral("uid")).toString();
        const QString dir = line.value(QStringLiteral("dir")).toString();
        const int start = line.value(QStringLiteral("start")).toInt();
        if (line.contains(QStringLiteral("event"))) {
            tally.dropped +=
                line.value(QStringLiteral("event")).toString() == QLatin1String("dropped") ? 1 : 0;
        } else if (dir == QLatin1String("rx")) {
            ++tally.requests;
            // Comparing with exactly 2 counts a block once, at its second read: a block read three
            // times still adds one duplicate. The [] operators create the entries for a uid or
            // start seen for the first time at 0, so the first read makes 1.
            if (++tally.modules[uid].requests[start] == 2) {
                ++tally.duplicateReads;
            }
        } else if (dir == QLatin1String("tx")) {
            ++tally.replies;
            QVector<int> values;
            for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
                values << value.toInt();
            }
            // A later answer replaces the earlier one, so the block holds what the module said
            // last.
            tally.modules[uid].blocks[start] = values;
        }
    }
    return tally;
}

QString ipText(const QVector<int> &eth)
{
    if (eth.size() < 5) {
        return QString();
    }
    // Registers 3 and 4 hold the address word high half first; its lowest
    // byte is the first octet.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(eth.at(4) & 0xFF, 3, 10, QLatin1Char('0'))
        .arg(eth.at(4) >> 8, 3, 10, QLatin1Char('0'))
        .arg(eth.at(3) & 0xFF, 3, 10, QLatin1Char('0'))
        .arg(eth.at(3) >> 8, 3, 10, QLatin1Char('0'));
}

// Has to give the text of the combo box entry exactly, as it is compared with currentText: 1000
// becomes "1M", 500 becomes "500K".
QString canBaudText(int kbps)
{
    return kbps == 1000 ? QStringLiteral("1M") : QString::number(kbps) + QLatin1Char('K');
}

// ---- The window ---------------------------------------------------------------

template<typename Widget> Widget *child(const QWidget &window, const char *name)
{
    // Both the object name and the widget type have to match, or findChild gives null. Callers use
    // the result directly, so renaming a widget in the window's form means changing the names here
    // too.
    return window.findChild<Widget *>(QLatin1String(name));
}

// Relies on the first click returning with the dialog still open, because the dialog is looked for
// among the top-level widgets straight afterwards. Hidden ones of the same name are passed over.
// Success is judged by the window itself: the connect button has to be enabled once the choice is
// confirmed.
bool chooseEthernet(ConfDevUI &window)
{
    child<QPushButton>(window, "btnSelectCommPort")->click();
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("DialogChoseConnPort") && widget->isVisible()) {
            widget->findChild<QRadioButton *>(QStringLiteral("rbtUseEth"))->click();
            widget->findChild<QPushButton *>(QStringLiteral("btnSure"))->click();
            return child<QPushButton>(window, "btnConnDev")->isEnabled();
        }
    }
    return false;
}

void setCombo(QComboBox *box, const QString &text)
{
    // findText gives -1 for a text the box does not offer. Setting that index would clear the
    // selection, so the box is left as it was.
    const int index = box->findText(text);
    if (index >= 0) {
        box->setCurrentIndex(index);
    }
}

// What one row of the list and the form it shows say about a module.
struct RowVerdict
{
    bool listed = false; // the row's model, MAC and address
    bool shown = false;  // the form after a click on the row
};

// Clicks the row and compares what the window shows with what the module
// answered. Every shown field is first set to a value the module does not
// hold, so a block missing from the cache cannot pass on a leftover display.
RowVerdict rowMatchesModule(ConfDevUI &window, int row, const QJsonObject &identity, const ModuleTruth &truth)
{
    QTableView *view = child<QTableView>(window, "tabVDevList");
    QAbstractItemModel *model = view->model();
    // Column 0 holds the uid, which ties the row to the module's journal and to its identity.
    const QString uid = model->index(row, 0).data().toString();
    const QVector<int> uart = truth.blocks.value(0x0515);
    const QVector<int> eth = truth.blocks.value(0xA100);
    const QVector<int> can = truth.blocks.value(0xA200);
    // A block the module never answered comes back as an empty vector. Such a row gets a verdict
    // of neither listed nor shown, and is not clicked. The check also keeps the fixed indexes used
    // below and in ipText within range.
    if (uart.size() < 10 || eth.size() < 27 || can.size() < 4) {
        return RowVerdict();
    }
    // The register counts in hundreds of bit/s: 96 becomes "9600", the text the combo box shows.
    const QString baud = QString::number(uart.at(5) * 100);
    const QString canBaud = canBaudText(can.at(3));
    setCombo(child<QComboBox>(window, "cbxUartBaud"), baud == QLatin1String("1200") ? "2400" : "1200");
    setCombo(child<QComboBox>(window, "cbxCanBaud"), canBaud == QLatin1String("1M") ? "10K" : "1M");
    for (const char *name : {"ltxIpAddr", "ltxMqttUserName", "ltxMqttClient"}) {
        child<QLineEdit>(window, name)->setText(QStringLiteral("-"));
    }
    const QModelIndex index = model->index(row, 2);
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
    // view. The event loop does not run between this click and the reads below: the form has to be
    // filled while the click is handled.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());

    RowVerdict verdict;
    verdict.listed =
        model->index(row, 2).data().toString() == identity.value(QStringLiteral("model")).toString() &&
        model->index(row, 4).data().toString() == identity.value(QStringLiteral("mac")).toString() &&
        model->index(row, 5).data().toString() == ipText(eth);
    // The user name is the same for each module, so it only shows that the block arrived. The
    // client name ends in the uid and catches a form filled from another module's block.
    verdict.shown = child<QComboBox>(window, "cbxUartBaud")->currentText() == baud &&
                    child<QComboBox>(window, "cbxCanBaud")->currentText() == canBaud &&
                    child<QLineEdit>(window, "ltxIpAddr")->text() == ipText(eth) &&
                    child<QLineEdit>(window, "ltxMqttUserName")->text() == QLatin1String("zt-user") &&
                    child<QLineEdit>(window, "ltxMqttClient")->text() == QStringLiteral("zt-") + uid;
    // With thousands of rows the details would flood the output and so are printed only on
    // request, and only for rows that fail.
    if (!(verdict.listed && verdict.shown) && qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        std::fprintf(stderr, "row %d %s: list %s %s %s shown %s %s %s %s %s expected %s %s %s\n", row,
                     qPrintable(uid), qPrintable(model->index(row, 2).data().toString()),
                     qPrintable(model->index(row, 4).data().toString()),
                     qPrintable(model->index(row, 5).data().toString()),
                     qPrintable(child<QComboBox>(window, "cbxUartBaud")->currentText()),
                     qPrintable(child<QComboBox>(window, "cbxCanBaud")->currentText()),
                     qPrintable(child<QLineEdit>(window, "ltxIpAddr")->text()),
                     qPrintable(child<QLineEdit>(window, "ltxMqttUserName")->text()),
                     qPrintable(child<QLineEdit>(window, "ltxMqttClient")->text()), qPrintable(baud),
                     qPrintable(canBaud), qPrintable(ipText(eth)));
    }
    return verdict;
}

struct Options
{
    int modules = 1000;
    QString mask = QStringLiteral("0xff");
    bool unpaced = false;
    // The log rules of the program: its lines per exchange off unless the
    // switch file is there.
    bool programLog = false;
    // The window's traffic monitor open through the search: every frame
    // goes to its table as well.
    bool monitor = false;
};

Options parseOptions(const QStringList &arguments)
{
    Options options;
    // Stops one short of the end so that the value after an option is always there; an option
    // given last without a value is ignored and its default stays. The switches below take no
    // value and are found at any position.
    for (int k = 1; k + 1 < arguments.size(); ++k) {
        if (arguments.at(k) == QLatin1String("--modules")) {
            options.modules = arguments.at(k + 1).toInt();
        } else if (arguments.at(k) == QLatin1String("--interface-mask")) {
            options.mask = arguments.at(k + 1);
        }
    }
    options.unpaced = arguments.contains(QStringLiteral("--no-pace"));
    options.programLog = arguments.contains(QStringLiteral("--program-log"));
    options.monitor = arguments.contains(QStringLiteral("--monitor"));
    return options;
}

// ---- The phases of a run ------------------------------------------------------

QList<QJsonObject> listIdentities(const Options &options)
{
    // Asks modsim to print its modules without a search. The count, the mask and the number 21
    // repeat what startModules passes, and have to be changed together with it: otherwise the uids
    // in the window would not be found among these identities.
    QList<QJsonObject> list;
    QProcess lister;
    lister.start(TestSupport::builtProgram(QStringLiteral("modsim")),
                 QStringList{QStringLiteral("--list"), QStringLiteral("--modules"),
                             QString::number(options.modules), QStringLiteral("--seed"), QStringLiteral("21"),
                             QStringLiteral("--interface-mask"), options.mask});
    lister.waitForFinished(15000);
    for (const QByteArray &row : lister.readAllStandardOutput().split('\n')) {
        // Splitting at line ends leaves an empty piece after the last one, which is no JSON
        // object.
        if (!row.trimmed().isEmpty()) {
            list << QJsonDocument::fromJson(row).object();
        }
    }
    return list;
}

bool startModules(UdpModules &modules, const Options &options)
{
    QStringList extra{QStringLiteral("--interface-mask"), options.mask};
    if (options.unpaced) {
        // The --no-pace run: modsim is told to use a burst of 0, and the report labels the run as
        // unpaced.
        extra << QStringLiteral("--udp-burst") << QStringLiteral("0");
    }
    if (!modules.start(options.modules, 21, extra)) {
        std::fprintf(stderr, "bench_search: %s\n", qPrintable(modules.errorText()));
        return false;
    }
    return true;
}

// Shows the window and picks the Ethernet interface; *idleKb is what the
// window holds before it has searched.
bool openWindowOnEthernet(ConfDevUI &window, qint64 *idleKb)
{
    window.show();
    // Figures from a window that never appeared would leave out its painting, so the run stops
    // here.
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "bench_search: the window was never shown\n");
        return false;
    }
    // Lets the events that follow the first showing run before the idle memory is read.
    QTest::qWait(200);
    *idleKb = Bench::residentKb();
    if (!chooseEthernet(window)) {
        std::fprintf(stderr, "bench_search: could not choose the Ethernet interface\n");
        return false;
    }
    return true;
}

// Runs the event loop until no result has come for kQuietMs.
void waitForQuiet()
{
    // Example: with the last result at 5200 ms, a check at 5900 ms sees 700 ms of quiet and goes
    // on, and one at 6200 ms sees 1000 and stops. The 100 ms steps can make the end that much
    // late. If no result was logged, the quiet is counted from the start of the program, so the
    // loop ends as soon as that is 1 s ago.
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < kWaitLimitMs &&
           (sinceStart.nsecsElapsed() - snapshot().lastResultNs) / 1000000 < kQuietMs) {
        QTest::qWait(100);
    }
}

// What one search cost, at the end of the window's wait and after the grace.
struct SearchFigures
{
    // Set once by the hint that closes the search. If it is still false after the run, the
    // deadline ended the wait and the figures taken at the end of the wait keep their defaults.
    bool waitOver = false;
    int listedAtEnd = 0;
    int listedAtFirstRebuild = -1; // the list as the wait ends
    double firstRebuildMs = 0;
    // -1 means the timer has not fired, which sets it apart from an empty list, 0.
    int listedByWaitPlusOne = -1;
    double stallDuringWait = 0;
    // Counted from the start of the meter, which is after the click; the report adds clickMs to
    // give the time since the click.
    double stallAtMs = 0;
    int stallsOver20 = 0;
    LogCounts atEnd;
    // The CPU figures are running totals of the process; only their differences from this one are
    // reported.
    double cpuBefore = 0;
    double cpuAtEnd = 0;
    double waitEndMs = 0;
    double clickMs = 0;
    double stallWithRebuild = 0;
    double stallOfRebuild = 0;
    qint64 searchStartNs = 0;
    LogCounts atGrace;
    double cpuAtGrace = 0;
    qint64 afterSearchKb = 0;
    double stallUntilQuiet = 0;
};

// Clicks connect and waits for the window to report what it found (the end
// of its wait), then for the answers still on their way.
SearchFigures runSearch(ConfDevUI &window, bool programLog)
{
    SearchFigures figures;
    QElapsedTimer searchClock;
    StallMeter meter;
    QEventLoop waiting;
    auto *hints = child<QPlainTextEdit>(window, "pTxtDisHint");
    QObject::connect(hints, &QPlainTextEdit::textChanged, &window, [&]() {
        // The hint box gathers lines, so only the last one is looked at. Other hints change the
        // text too; the prefix picks out the one that tells what was found, and waitOver lets it
        // act only once.
        const QString last = hints->toPlainText().section(QLatin1Char('\n'), -1);
        if (!figures.waitOver && last.startsWith(QStringLiteral("获取到"))) {
            // Everything in this block is taken inside the slot, before the event loop can handle
            // another answer, so the list, the counters and the CPU time describe the same moment.
            // mark() notes that moment for gapAtMarkMs below.
            figures.waitOver = true;
            figures.waitEndMs = searchClock.nsecsElapsed() / 1e6;
            figures.stallDuringWait = meter.longestGapMs();
            figures.stallAtMs = meter.longestEndedAtMs();
            figures.stallsOver20 = meter.gapsOver(20);
            figures.listedAtEnd = child<QTableView>(window, "tabVDevList")->model()->rowCount();
            figures.atEnd = snapshot();
            figures.cpuAtEnd = Bench::cpuSeconds();
            meter.mark();
            waiting.quit();
        }
    });

    QAbstractItemModel *list = child<QTableView>(window, "tabVDevList")->model();
    QObject::connect(list, &QAbstractItemModel::modelReset, &window, [&]() {
        // Only the first reset after this connection counts; the -1 stands for none so far and
        // stays in the report if the list is never reset.
        if (figures.listedAtFirstRebuild < 0) {
            figures.listedAtFirstRebuild = list->rowCount();
            figures.firstRebuildMs = searchClock.nsecsElapsed() / 1e6;
        }
    });
    // The CPU reading and both clocks are taken before the click, so the cost of binding and
    // broadcasting is part of the CPU figures, of waitEndMs and of firstRebuildMs.
    figures.cpuBefore = Bench::cpuSeconds();
    figures.searchStartNs = sinceStart.nsecsElapsed();
    searchClock.start();
    // The click itself binds the sockets and broadcasts the search; it is
    // timed on its own, and the meter watches the replies that follow.
    child<QPushButton>(window, "btnConnDev")->click();
    figures.clickMs = searchClock.nsecsElapsed() / 1e6;
    // Qt's default coarse timer may be off by 5 %, here 120 ms, in which many modules could still
    // be added; a precise one keeps the moment fixed.
    QTimer::singleShot(kListedByMs, Qt::PreciseTimer, &window,
                       [&]() { figures.listedByWaitPlusOne = list->rowCount(); });
    meter.start();
    // The loop object is the receiver, so a deadline still pending when this function returns is
    // dropped with it.
    QTimer::singleShot(kWaitLimitMs, &waiting, &QEventLoop::quit);
    // If the hint came during the click, its quit was lost because the loop was not yet running;
    // waiting would then last until the deadline.
    if (!figures.waitOver) {
        waiting.exec();
    }
    // The list is rebuilt inside the timer's slot, just before the hint: the
    // gap the hint fell into is the stall that holds the rebuild.
    QTest::qWait(50);
    // Read only now, after the event loop has run again, so that the gap holding the rebuild has
    // ended and has its full length.
    figures.stallWithRebuild = meter.longestGapMs();
    figures.stallOfRebuild = meter.gapAtMarkMs();
    // With programLog set the result lines are missing and waitForQuiet has nothing to watch, so
    // the longer fixed time does the waiting. Otherwise the short grace comes first and the quiet
    // test extends it for as long as results keep coming.
    QTest::qWait(programLog ? kUnloggedReplyGraceMs : kReplyGraceMs);
    waitForQuiet();
    // Covers the whole time since the meter started, the rebuild included, not only the time after
    // it.
    figures.stallUntilQuiet = meter.longestGapMs();
    meter.stop();
    figures.atGrace = snapshot();
    figures.cpuAtGrace = Bench::cpuSeconds();
    figures.afterSearchKb = Bench::residentKb();
    return figures;
}

// Fully cached: every listed row shows its own module's blocks.
struct CacheCheck
{
    int cached = 0;
    int shown = 0;       // the form right, whatever the row's texts
    int listedKnown = 0; // distinct uids listed
};

CacheCheck checkCache(ConfDevUI &window, const QList<QJsonObject> &identities, const JournalTally &journal,
                      int listedAtEnd)
{
    // Maps each uid to its identity so that the rows can be checked in whatever order the window
    // lists them.
    QHash<QString, QJsonObject> byUid;
    for (const QJsonObject &identity : identities) {
        byUid.insert(identity.value(QStringLiteral("uid")).toString(), identity);
    }
    QTableView *view = child<QTableView>(window, "tabVDevList");
    CacheCheck check;
    QSet<QString> listedUids;
    // Looks only at rows that were there when the wait ended; modules listed later do not count as
    // cached in time. The second test covers a list that has become shorter since then.
    for (int row = 0; row < listedAtEnd && row < view->model()->rowCount(); ++row) {
        const QString uid = view->model()->index(row, 0).data().toString();
        // Inserted before the lookup, so an unknown uid still counts as listed but can never count
        // as cached. If 1000 rows contain one uid twice, the set holds 999, which brings the
        // repeat to light.
        listedUids.insert(uid);
        if (!byUid.contains(uid)) {
            continue;
        }
        // A uid without journal lines gives an empty truth, which rowMatchesModule turns down.
        const RowVerdict verdict =
            rowMatchesModule(window, row, byUid.value(uid), journal.modules.value(uid));
        // A row counts as cached only when the list and the form are both right, so cached is
        // never above shown. A difference between them points to the texts of the row, not to the
        // cached blocks.
        check.cached += verdict.listed && verdict.shown ? 1 : 0;
        check.shown += verdict.shown ? 1 : 0;
    }
    check.listedKnown = static_cast<int>(listedUids.size());
    return check;
}

// Adds up all kinds of result, since the hash keeps a count for each kind.
int total(const LogCounts &counts)
{
    int sum = 0;
    for (int n : counts.results) {
        sum += n;
    }
    return sum;
}

// Everything the report shows, gathered from the phases.
struct Report
{
    // Filled in by main in the order of the phases. The methods below only derive figures, so the
    // table and the bench line cannot disagree on them.
    Options options;
    SearchFigures search;
    CacheCheck cache;
    JournalTally journal;
    qint64 idleKb = 0;
    qint64 toolDrops = 0;
    qint64 segmentDrops = 0;
    int messageBoxes = 0;
    int monitorRows = -1; // -1: no monitor open

    int resultsAtEnd() const { return total(search.atEnd); }
    int lastResultMs() const
    {
        // Both times are on the sinceStart clock, in nanoseconds: a search begun at 3.0 s with its
        // last result at 4.2 s gives 1200 ms.
        return static_cast<int>((search.atGrace.lastResultNs - search.searchStartNs) / 1000000);
    }
    // Replies the modules journaled as sent, less those the tool logged as read by the end of the
    // grace. It is wider than toolDrops, which counts only what the kernel discarded for a full
    // buffer.
    int lost() const { return journal.replies - search.atGrace.datagramsRead; }
};

// The goals are plain text for the reader. Nothing compares them with the figures, and a run that
// misses them still ends with exit code 0.
void printTable(const Report &report)
{
    const Options &options = report.options;
    const SearchFigures &search = report.search;
    const JournalTally &journal = report.journal;
    // Figures taken from the tool's lines per exchange, which the program's
    // own log rules leave out.
    const auto logged = [&options](const QString &value) {
        // Keeps a 0 that only means "no log lines" from being read as a measurement.
        return options.programLog ? QStringLiteral("- (not logged)") : value;
    };
    // The mask and the suffix go into one arg call, which fills %2 and %3 in a single pass, so a
    // percent sign in the mask is not taken for a placeholder. Example: "1000 modules, mask 0xff,
    // unpaced".
    const QString label = QStringLiteral("%1 modules, mask %2%3")
                              .arg(options.modules)
                              .arg(options.mask, options.unpaced ? QStringLiteral(", unpaced") : QString()) +
                          (options.monitor ? QStringLiteral(", traffic monitor open") : QString());
    Bench::printTable(
        QStringLiteral("Ethernet search through the window: ") + label,
        {QStringLiteral("figure"), QStringLiteral("value"), QStringLiteral("goal")},
        {{QStringLiteral("listed at the end of the wait"),
          QStringLiteral("%1 of %2 (distinct %3)")
              .arg(search.listedAtEnd)
              .arg(options.modules)
              .arg(report.cache.listedKnown),
          QStringLiteral("all")},
         {QStringLiteral("listed when the list is first rebuilt (the end of the wait) / at (ms)"),
          QStringLiteral("%1 / %2").arg(search.listedAtFirstRebuild).arg(Bench::fixed(search.firstRebuildMs)),
          QStringLiteral("all")},
         {QStringLiteral("listed %1 ms after the click (the wait + 1 s)").arg(kListedByMs),
          QString::number(search.listedByWaitPlusOne), QStringLiteral("all")},
         {QStringLiteral("fully cached (checked through the window)"),
          QStringLiteral("%1 of %2").arg(report.cache.cached).arg(options.modules), QStringLiteral("all")},
         {QStringLiteral("form from the cache right (row texts aside)"),
          QStringLiteral("%1 of %2").arg(report.cache.shown).arg(options.modules), QString()},
         {QStringLiteral("results stored by the end of the wait"),
          logged(QString::number(report.resultsAtEnd())), QString()},
         {QStringLiteral("requests received by the modules"), QString::number(journal.requests), QString()},
         {QStringLiteral("duplicate reads of a block"), QString::number(journal.duplicateReads),
          QStringLiteral("0")},
         {QStringLiteral("replies sent by the modules"), QString::number(journal.replies), QString()},
         {QStringLiteral("replies read by the tool"), logged(QString::number(search.atGrace.datagramsRead)),
          QString()},
         {QStringLiteral("replies lost"), logged(QString::number(report.lost())), QStringLiteral("0")},
         {QStringLiteral("rx buffer drops: tool / modules"),
          QStringLiteral("%1 / %2").arg(report.toolDrops).arg(report.segmentDrops), QStringLiteral("0 / 0")},
         {QStringLiteral("last result after the start (ms)"), logged(QString::number(report.lastResultMs())),
          QStringLiteral("< 1400")},
         {QStringLiteral("wait ended after (ms)"), Bench::fixed(search.waitEndMs), QStringLiteral("1400")},
         {QStringLiteral("connect click (bind + search broadcast) (ms)"), Bench::fixed(search.clickMs),
          QString()},
         {QStringLiteral("longest stall during the wait (ms)"), Bench::fixed(search.stallDuringWait),
          QStringLiteral("<= 50")},
         {QStringLiteral("longest stall ended at (ms after the click) / stalls > 20 ms"),
          QStringLiteral("%1 / %2")
              .arg(Bench::fixed(search.stallAtMs + search.clickMs))
              .arg(search.stallsOver20),
          QString()},
         {QStringLiteral("longest stall incl. the list rebuild (ms)"), Bench::fixed(search.stallWithRebuild),
          QString()},
         {QStringLiteral("stall that holds the list rebuild (ms)"), Bench::fixed(search.stallOfRebuild),
          QStringLiteral("<= 50 (1000), <= 100 (10000)")},
         {QStringLiteral("CPU during the wait (s)"), Bench::fixed(search.cpuAtEnd - search.cpuBefore, 3),
          QString()},
         {QStringLiteral("CPU until the answers stopped (s)"),
          Bench::fixed(search.cpuAtGrace - search.cpuBefore, 3), QString()},
         {QStringLiteral("VmRSS idle / after the search (MB)"),
          QStringLiteral("%1 / %2").arg(Bench::fixed(report.idleKb / 1024.0),
                                        Bench::fixed(search.afterSearchKb / 1024.0)),
          QStringLiteral("<= 60 / <= 120")},
         {QStringLiteral("longest stall until the answers stopped (ms)"),
          Bench::fixed(search.stallUntilQuiet), options.monitor ? QStringLiteral("<= 50") : QString()},
         {QStringLiteral("frames in the traffic monitor"),
          report.monitorRows < 0 ? QStringLiteral("- (not open)") : QString::number(report.monitorRows),
          QString()},
         {QStringLiteral("message boxes"), QString::number(report.messageBoxes), QStringLiteral("0")}});
}

// Writes the same figures for programs to read. Unlike the table it does not replace figures that
// were not logged; the programLog field tells a reader of the line which runs have no log counts.
// monitorRows is -1 when no monitor was open.
void printBenchLine(const Report &report)
{
    const Options &options = report.options;
    const SearchFigures &search = report.search;
    const JournalTally &journal = report.journal;
    // One entry for each kind of result, taken after the grace, so it can add up to more than
    // resultsAtEndOfWait.
    QJsonObject results;
    for (auto it = search.atGrace.results.constBegin(); it != search.atGrace.results.constEnd(); ++it) {
        results.insert(it.key(), it.value());
    }
    Bench::printBenchLine(
        QStringLiteral("ethernet_search"),
        QJsonObject{{QStringLiteral("modules"), options.modules},
                    {QStringLiteral("interfaceMask"), options.mask},
                    {QStringLiteral("paced"), !options.unpaced},
                    {QStringLiteral("listedAtEndOfWait"), search.listedAtEnd},
                    {QStringLiteral("listedAtFirstRebuild"), search.listedAtFirstRebuild},
                    {QStringLiteral("firstRebuildMs"), search.firstRebuildMs},
                    {QStringLiteral("listedByWaitPlusOneSecond"), search.listedByWaitPlusOne},
                    {QStringLiteral("programLog"), options.programLog},
                    {QStringLiteral("fullyCached"), report.cache.cached},
                    {QStringLiteral("formFromCache"), report.cache.shown},
                    {QStringLiteral("resultsAtEndOfWait"), report.resultsAtEnd()},
                    {QStringLiteral("resultsStored"), results},
                    {QStringLiteral("requestsReceived"), journal.requests},
                    {QStringLiteral("duplicateReads"), journal.duplicateReads},
                    {QStringLiteral("repliesSent"), journal.replies},
                    {QStringLiteral("repliesRead"), search.atGrace.datagramsRead},
                    {QStringLiteral("repliesLost"), report.lost()},
                    {QStringLiteral("toolRcvbufErrors"), report.toolDrops},
                    {QStringLiteral("moduleRcvbufErrors"), report.segmentDrops},
                    {QStringLiteral("lastResultMs"), report.lastResultMs()},
                    {QStringLiteral("waitEndedMs"), search.waitEndMs},
                    {QStringLiteral("connectClickMs"), search.clickMs},
                    {QStringLiteral("stallDuringWaitMs"), search.stallDuringWait},
                    {QStringLiteral("stallWithRebuildMs"), search.stallWithRebuild},
                    {QStringLiteral("stallOfRebuildMs"), search.stallOfRebuild},
                    {QStringLiteral("stallEndedAtMs"), search.stallAtMs + search.clickMs},
                    {QStringLiteral("stallsOver20Ms"), search.stallsOver20},
                    {QStringLiteral("cpuDuringWaitS"), search.cpuAtEnd - search.cpuBefore},
                    {QStringLiteral("cpuWithGraceS"), search.cpuAtGrace - search.cpuBefore},
                    {QStringLiteral("rssIdleKb"), report.idleKb},
                    {QStringLiteral("rssAfterSearchKb"), search.afterSearchKb},
                    {QStringLiteral("stallUntilQuietMs"), search.stallUntilQuiet},
                    {QStringLiteral("monitor"), options.monitor},
                    {QStringLiteral("monitorRows"), report.monitorRows},
                    {QStringLiteral("messageBoxes"), report.messageBoxes}});
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before QApplication is built, which loads the platform plugin. A value already
    // in the environment wins, so the window can also be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (Bench::refuseOutsidePrivateNetwork()) {
        return 3;
    }
    // First of the shared state to be set up, as the message handler and the search figures read
    // this clock.
    sinceStart.start();
    QApplication app(argc, argv);
    Report report;
    report.options = parseOptions(QCoreApplication::arguments());
    // Without the switch the debug lines stay on, because countingHandler needs them. With it the
    // run costs what the program costs in its usual state, but the log figures are lost.
    if (report.options.programLog) {
        QLoggingCategory::setFilterRules(QStringLiteral("log.debug=false"));
    }
    // Returns the handler that was there before, which then gets each message. Messages that
    // arrive during this call find forwardTo still null, hence the test in the handler.
    forwardTo = qInstallMessageHandler(countingHandler);
    QTemporaryDir settingsDir;
    // Put in place before the window is built, so that it starts from empty settings. The
    // directory and the file go when settingsDir is destroyed.
    appSettings = new QSettings(settingsDir.filePath(QStringLiteral("App.ini")), QSettings::IniFormat);
    TestSupport::keepHistoryIn(settingsDir.path());

    UdpModules modules;
    if (!startModules(modules, report.options)) {
        return 1;
    }
    const QList<QJsonObject> identities = listIdentities(report.options);
    MessageBoxWatcher boxes;
    ConfDevUI window;
    if (!openWindowOnEthernet(window, &report.idleKb)) {
        return 1;
    }

    // Opened after the idle memory was read and before the search, so its memory shows only in the
    // figure after the search. The pointer stays null without the switch, and monitorRows then
    // keeps its -1.
    TrafficMonitorDialog *monitor = nullptr;
    if (report.options.monitor) {
        child<QAction>(window, "actionTrafficMonitor")->trigger();
        monitor = window.findChild<TrafficMonitorDialog *>();
    }

    // Read right around runSearch, so that drops from the start-up or from the row clicks in
    // checkCache are not counted.
    const qint64 toolDropsBefore = udpCounter(toolSnmp(), "RcvbufErrors");
    const qint64 segmentDropsBefore = udpCounter(segmentSnmp(), "RcvbufErrors");
    report.search = runSearch(window, report.options.programLog);
    report.toolDrops = udpCounter(toolSnmp(), "RcvbufErrors") - toolDropsBefore;
    report.segmentDrops = udpCounter(segmentSnmp(), "RcvbufErrors") - segmentDropsBefore;
    // Read after the grace, when late answers are in, and before checkCache clicks on any row. Its
    // counts therefore belong to the search, and its blocks are what the rows are compared with.
    report.journal = readJournal(modules);
    report.cache = checkCache(window, identities, report.journal, report.search.listedAtEnd);
    report.messageBoxes = boxes.boxes().size();
    if (monitor) {
        report.monitorRows = monitor->rowsModel()->rowCount();
    }

    printTable(report);
    printBenchLine(report);
    // From here on messages go straight to the earlier handler, so closing the window adds nothing
    // to the counts.
    qInstallMessageHandler(forwardTo);
    window.close();
    return 0;
}
