// The serial scan, engine and command, against modules simulated by modsim on
// socat pseudo-terminals: the module is found at its address, rate and
// parity, nothing is written to it, a module in its ASCII protocol answers
// only after the mode switch, and a cancel stops the scan at the address on
// the line.
#include "ctlrun.h"
#include "linepeer.h"
#include "prj/session/serialscan.h"
#include "ratecheckedline.h"
#include "simulatedserialmodule.h"
#include "testsupport.h"
#include "ui/scombobox.h"
#include "ui/serialscandialog.h"
#include "windowdriver.h"

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/types.h>

namespace {

const int kInformationStart = 0xA000;
const int kInformationCount = 35;
const int kReadFunction = 3;
// A Modbus RTU read request: address and function one byte each, start, count and CRC two each.
const int kReadRequestBytes = 8;
const int kScanLimitMs = 60000;
const int kRelayAllowanceMs = 200;

// Every request the module received was a read of its device information.
bool onlyInformationReads(const QList<QJsonObject> &requests)
{
    // An empty list passes, so callers that expect traffic also check the number of requests; a
    // missing key reads as 0 and fails the function test.
    for (const QJsonObject &request : requests) {
        if (request.value(QStringLiteral("function")).toInt() != kReadFunction ||
            request.value(QStringLiteral("start")).toInt() != kInformationStart ||
            request.value(QStringLiteral("count")).toInt() != kInformationCount) {
            return false;
        }
    }
    return true;
}

// The uid is taken from the first line of the module's journal; an empty string means nothing has
// been written yet.
QString moduleUid(const SimulatedSerialModule &module)
{
    const QList<QJsonObject> lines = module.journal();
    return lines.isEmpty() ? QString() : lines.constFirst().value(QStringLiteral("uid")).toString();
}

// Without --start-in modbus among the extras the module starts in its ASCII protocol.
QStringList moduleOptions(int address, const QStringList &extra = {})
{
    return QStringList{QStringLiteral("--address"), QString::number(address),
                       QStringLiteral("--interface-mask"), QStringLiteral("0x81"),
                       QStringLiteral("--strict")} +
           extra;
}

} // namespace

// Three levels are tested over pseudo-terminals: SerialScan itself, the confdevctl scan command,
// and the scan dialog of the window. A simulated module on the far end keeps a journal, from which
// the cases check what reached it; where no module should answer, a LinePeer counts raw bytes
// instead. The command's exit codes are 0 for a module found, 2 for a usage error, 4 for none
// found and 5 for a port that cannot be opened.
class TestSerialScan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shouldFindTheModuleAtItsAddressAndRate_data();
    void shouldFindTheModuleAtItsAddressAndRate();
    void cancelShouldStopAtTheAddressOnTheLine();
    void commandShouldListTheModuleAndWriteNothing_data();
    void commandShouldListTheModuleAndWriteNothing();
    void aModuleInItsAsciiProtocolShouldAnswerOnlyWithTheSwitch();
    void commandUsageErrorsShouldSendNothing_data();
    void commandUsageErrorsShouldSendNothing();
    void aPortThatCannotBeOpenedShouldEndWithFive();
    void anInterruptShouldEndTheScanAndListWhatWasFound();
    void theWindowsScanShouldFillTheConnectionDialog();
    void theWindowsScanShouldStopWhenCancelled_data();
    void theWindowsScanShouldStopWhenCancelled();
};

void TestSerialScan::initTestCase()
{
    // The window tests build the main window, which binds the UDP reply port.
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    // QSignalSpy stores signal arguments as QVariant, which needs these types registered under the
    // names the signals use; the value<>() calls below depend on it.
    qRegisterMetaType<SerialScanHit>("SerialScanHit");
    qRegisterMetaType<SerialScan::Outcome>("SerialScan::Outcome");
}

// Each scan covers two addresses on either side of the module's, cut to 1 to 247: 4 gives 2 to 6,
// 1 gives 1 to 3.
void TestSerialScan::shouldFindTheModuleAtItsAddressAndRate_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("baud");
    QTest::newRow("address 4 at 19200") << 4 << 19200;
    QTest::newRow("address 200 at 115200") << 200 << 115200;
    QTest::newRow("address 1 at 9600") << 1 << 9600;
}

// The line carries bytes only at the module's own rate, so every other rate
// the scan tries meets silence.
void TestSerialScan::shouldFindTheModuleAtItsAddressAndRate()
{
    QFETCH(int, address);
    QFETCH(int, baud);
    RateCheckedLine line(baud);
    QVERIFY(line.isReady());
    SimulatedSerialModule module(
        line.moduleEnd(),
        moduleOptions(address, {QStringLiteral("--start-in"), QStringLiteral("modbus"),
                                QStringLiteral("--baud"), QString::number(baud), QStringLiteral("--pace")}));
    QVERIFY(module.isReady());

    SerialScanPlan plan;
    plan.portName = line.toolEnd();
    // The module's rate is one of three, so with five addresses the scan makes up to fifteen tries
    // per parity, and one of them may answer.
    plan.bauds = {9600, 19200, 115200};
    plan.firstAddress = qMax(1, address - 2);
    plan.lastAddress = qMin(247, address + 2);
    // The relay in between and a busy test machine add latency no real line has.
    plan.extraWaitMs = kRelayAllowanceMs;
    SerialScan scan;
    QSignalSpy found(&scan, &SerialScan::found);
    QSignalSpy finished(&scan, &SerialScan::finished);
    scan.start(plan);
    QVERIFY(finished.wait(kScanLimitMs));

    QCOMPARE(finished.constFirst().at(0).value<SerialScan::Outcome>(), SerialScan::Outcome::Done);
    QCOMPARE(found.size(), 1);
    const auto hit = found.constFirst().at(0).value<SerialScanHit>();
    QCOMPARE(hit.portName, line.toolEnd());
    QCOMPARE(hit.address, address);
    QCOMPARE(hit.baud, baud);
    QCOMPARE(hit.parity, QSerialPort::NoParity);
    // Compared with the module's own journal, so the uid must have been read and decoded from its
    // answer.
    QCOMPARE(hit.device.uid, moduleUid(module));
    QVERIFY(!hit.device.model.isEmpty());
    // Only the one read at the module's rate reached it, and it was a read.
    QCOMPARE(module.requests().size(), 1);
    QVERIFY(onlyInformationReads(module.requests()));
}

// Nobody answers on the far end, so the scan walks up from address 1 and the bytes at the peer
// show how far it got. Two connections work together: progress for address 6 starts the watch
// timer, and the timer cancels once the six requests, 48 bytes, have reached the peer.
void TestSerialScan::cancelShouldStopAtTheAddressOnTheLine()
{
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    LinePeer peer(pty.second());
    QVERIFY(peer.isOpen());
    SerialScanPlan plan;
    plan.portName = pty.first();
    plan.bauds = {115200};
    SerialScan scan;
    QSignalSpy finished(&scan, &SerialScan::finished);
    const int cancelAt = 6;
    // Cancelled once the read of that address is on the line, whenever the
    // event loop gets there: what went out by then is counted.
    int sentAtCancel = -1;
    QTimer watch;
    watch.setInterval(1);
    connect(&watch, &QTimer::timeout, &scan, [&] {
        if (peer.received().size() >= cancelAt * kReadRequestBytes) {
            // Stopped first, so the cancel is given once.
            watch.stop();
            sentAtCancel = peer.received().size();
            scan.cancel();
        }
    });
    // progress can come before the request's bytes are on the line, so it starts the watch instead
    // of cancelling at once.
    connect(&scan, &SerialScan::progress, &watch,
            [&watch, cancelAt](int, int, int, QSerialPort::Parity, int address) {
                if (address == cancelAt) {
                    watch.start();
                }
            });
    scan.start(plan);
    QVERIFY(finished.wait(kScanLimitMs));
    QCOMPARE(finished.constFirst().at(0).value<SerialScan::Outcome>(), SerialScan::Outcome::Cancelled);
    QVERIFY(!scan.isRunning());
    // Time enough for several more addresses, had the scan gone on.
    QTest::qWait(300);

    // At most the read already handed to the port follows the cancel.
    const QByteArray wire = peer.received();
    // Fails as well when the timer never got to cancel, as sentAtCancel is then still -1.
    QVERIFY(sentAtCancel >= cancelAt * kReadRequestBytes);
    QVERIFY2(
        wire.size() <= sentAtCancel + kReadRequestBytes,
        qPrintable(QStringLiteral("%1 bytes at the cancel, %2 after").arg(sentAtCancel).arg(wire.size())));
    // Whole requests only: a cancel must not cut one short on the wire.
    QCOMPARE(wire.size() % kReadRequestBytes, 0);
    // The first byte of a request is the address. The nth request must be for address n, so there
    // are no repeats, gaps or mode-switch bytes.
    for (int address = 1; address <= wire.size() / kReadRequestBytes; ++address) {
        QCOMPARE(int(quint8(wire.at((address - 1) * kReadRequestBytes))), address);
    }
    // Checked after the extra wait, so a second finished signal would be caught.
    QCOMPARE(finished.size(), 1);
}

void TestSerialScan::commandShouldListTheModuleAndWriteNothing_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("json") << QStringLiteral("json");
    QTest::newRow("csv") << QStringLiteral("csv");
}

void TestSerialScan::commandShouldListTheModuleAndWriteNothing()
{
    QFETCH(QString, format);
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    const int address = 37;
    SimulatedSerialModule module(
        pty.second(), moduleOptions(address, {QStringLiteral("--start-in"), QStringLiteral("modbus")}));
    QVERIFY(module.isReady());

    const CtlRun scan =
        CtlRun::run({QStringLiteral("scan"), QStringLiteral("--serial"), pty.first(),
                     QStringLiteral("--bauds"), QStringLiteral("9600"), QStringLiteral("--addresses"),
                     QStringLiteral("30-40"), QStringLiteral("--format"), format});
    QVERIFY2(scan.exitCode == 0, qPrintable(scan.summary()));
    const QString uid = moduleUid(module);
    if (format == QLatin1String("json")) {
        const QJsonArray rows = scan.jsonList(QStringLiteral("modules"));
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.at(0).toObject();
        QCOMPARE(row.value(QStringLiteral("address")).toInt(), address);
        QCOMPARE(row.value(QStringLiteral("baud")).toInt(), 9600);
        QCOMPARE(row.value(QStringLiteral("parity")).toString(), QStringLiteral("none"));
        QCOMPARE(row.value(QStringLiteral("uid")).toString(), uid);
    } else {
        // The csv form is a header and one row per module, so one hit makes two lines; trimmed()
        // below takes off a carriage return, if there is one.
        const QStringList lines = scan.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).trimmed(), QStringLiteral("address,baud,parity,model,uid"));
        QVERIFY2(lines.at(1).startsWith(QStringLiteral("37,9600,none,")), qPrintable(lines.at(1)));
        QVERIFY(lines.at(1).trimmed().endsWith(uid));
    }
    // Progress goes to the error stream, which leaves standard output to the rows alone.
    QVERIFY2(scan.err.contains(QStringLiteral("scanning 9600 none, addresses 30-40")), qPrintable(scan.err));
    QCOMPARE(module.requests().size(), 1);
    QVERIFY(onlyInformationReads(module.requests()));
}

// Both runs use one module, and their order matters: after the switch it would answer a plain scan
// too.
void TestSerialScan::aModuleInItsAsciiProtocolShouldAnswerOnlyWithTheSwitch()
{
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    const int address = 12;
    SimulatedSerialModule module(pty.second(), moduleOptions(address));
    QVERIFY(module.isReady());
    const QStringList plain{
        QStringLiteral("scan"),    QStringLiteral("--serial"), pty.first(),
        QStringLiteral("--bauds"), QStringLiteral("9600"),     QStringLiteral("--addresses"),
        QStringLiteral("11-13"),   QStringLiteral("--format"), QStringLiteral("json")};

    const CtlRun withoutSwitch = CtlRun::run(plain);
    // Exit code 4 with no request and no mode switch in the journal: a plain scan leaves the
    // module in its protocol as it was.
    QVERIFY2(withoutSwitch.exitCode == 4, qPrintable(withoutSwitch.summary()));
    QVERIFY(module.requests().isEmpty());
    QVERIFY(module.events(QStringLiteral("mode-switch")).isEmpty());

    const CtlRun withSwitch = CtlRun::run(plain + QStringList{QStringLiteral("--switch")});
    QVERIFY2(withSwitch.exitCode == 0, qPrintable(withSwitch.summary()));
    const QJsonArray rows = withSwitch.jsonList(QStringLiteral("modules"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).toObject().value(QStringLiteral("address")).toInt(), address);
    // Three addresses are scanned, but the module reports one switch, its own, and then one read.
    QCOMPARE(module.events(QStringLiteral("mode-switch")).size(), 1);
    QCOMPARE(module.requests().size(), 1);
    QVERIFY(onlyInformationReads(module.requests()));
}

// Each row breaks one option, at the edges of the range where there is one: addresses run from 1
// to 247, so 0 and 248 are both refused. In the lists, one bad entry refuses the whole option, as
// with 9600,1234.
void TestSerialScan::commandUsageErrorsShouldSendNothing_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("address 0") << QStringList{QStringLiteral("--addresses"), QStringLiteral("0-5")};
    QTest::newRow("addresses backwards") << QStringList{QStringLiteral("--addresses"), QStringLiteral("9-3")};
    QTest::newRow("address 248") << QStringList{QStringLiteral("--addresses"), QStringLiteral("248")};
    QTest::newRow("a rate no module takes")
        << QStringList{QStringLiteral("--bauds"), QStringLiteral("9600,1234")};
    QTest::newRow("unknown parity") << QStringList{QStringLiteral("--parity"), QStringLiteral("none,mark")};
    QTest::newRow("three stop bits") << QStringList{QStringLiteral("--stop-bits"), QStringLiteral("3")};
    QTest::newRow("negative extra wait") << QStringList{QStringLiteral("--extra-wait"), QStringLiteral("-1")};
    QTest::newRow("unknown format") << QStringList{QStringLiteral("--format"), QStringLiteral("xml")};
}

void TestSerialScan::commandUsageErrorsShouldSendNothing()
{
    QFETCH(QStringList, options);
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    LinePeer peer(pty.second());
    QVERIFY(peer.isOpen());
    const CtlRun scan =
        CtlRun::run(QStringList{QStringLiteral("scan"), QStringLiteral("--serial"), pty.first()} + options);
    QVERIFY2(scan.exitCode == 2, qPrintable(scan.summary()));
    // Gives bytes that were sent by mistake time to arrive before the line is judged silent.
    QTest::qWait(50);
    QVERIFY(peer.received().isEmpty());
}

void TestSerialScan::aPortThatCannotBeOpenedShouldEndWithFive()
{
    const CtlRun scan =
        CtlRun::run({QStringLiteral("scan"), QStringLiteral("--serial"), QStringLiteral("/nonexistent/ttyX"),
                     QStringLiteral("--bauds"), QStringLiteral("9600"), QStringLiteral("--addresses"),
                     QStringLiteral("1")});
    QVERIFY2(scan.exitCode == 5, qPrintable(scan.summary()));
    // The message has to name the port, so the user can see which one failed.
    QVERIFY2(scan.err.contains(QStringLiteral("/nonexistent/ttyX")), qPrintable(scan.err));
}

void TestSerialScan::anInterruptShouldEndTheScanAndListWhatWasFound()
{
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    const int address = 2;
    SimulatedSerialModule module(
        pty.second(), moduleOptions(address, {QStringLiteral("--start-in"), QStringLiteral("modbus")}));
    QVERIFY(module.isReady());
    // A QProcess of its own, because the signal has to be sent while the command is still running.
    QProcess scan;
    scan.setProcessEnvironment(TestSupport::ctlEnvironment(QString()));
    scan.start(TestSupport::builtProgram(QStringLiteral("confdevctl")),
               {QStringLiteral("scan"), QStringLiteral("--serial"), pty.first(), QStringLiteral("--bauds"),
                QStringLiteral("2400"), QStringLiteral("--format"), QStringLiteral("csv")});
    QVERIFY(scan.waitForStarted());
    QString errors;
    // Each read empties the buffer and the macro evaluates its expression again and again, so the
    // text is collected in errors; otherwise a message split over two reads would be missed.
    QTRY_VERIFY_WITH_TIMEOUT((errors += QString::fromUtf8(scan.readAllStandardError()))
                                 .contains(QStringLiteral("found address 2")),
                             kScanLimitMs);
    ::kill(static_cast<pid_t>(scan.processId()), SIGINT);
    // A whole scan at 2400 bit/s would take minutes; the interrupt ends it
    // at the address on the line.
    QVERIFY(scan.waitForFinished(5000));
    errors += QString::fromUtf8(scan.readAllStandardError());
    // NormalExit shows that the program handled the signal and ended by itself; a process killed
    // by SIGINT would report CrashExit.
    QCOMPARE(scan.exitStatus(), QProcess::NormalExit);
    // An interrupted scan that has found something counts as a success.
    QVERIFY2(scan.exitCode() == 0, qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("scan interrupted")), qPrintable(errors));
    const QStringList lines =
        QString::fromUtf8(scan.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).startsWith(QStringLiteral("2,2400,none,")));
}

// From the device list's menu to the connection dialog: the scan dialog
// finds the module and the one chosen fills in port, rate, parity and address.
void TestSerialScan::theWindowsScanShouldFillTheConnectionDialog()
{
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    const int address = 5;
    SimulatedSerialModule module(
        pty.second(), moduleOptions(address, {QStringLiteral("--start-in"), QStringLiteral("modbus")}));
    QVERIFY(module.isReady());
    // The port list comes from a provider that can be replaced, which lets the dialogs offer the
    // pseudo-terminal.
    SComboBox::setPortNameProvider([&pty]() { return QStringList{pty.first()}; });
    // The provider refers to the local pty, and a failed QVERIFY returns early, so the reset sits
    // in a guard. It is declared after pty and therefore runs before pty is destroyed.
    const auto restorePorts = qScopeGuard([]() { SComboBox::setPortNameProvider({}); });
    WindowDriver driver;
    driver.window.show();
    driver.find<QAction>("actionScanSerial")->trigger();
    const QPointer<SerialScanDialog> dialog = driver.window.findChild<SerialScanDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    dialog->findChild<QComboBox *>(QStringLiteral("scanBaud"))->setCurrentText(QStringLiteral("19200"));
    // Index 2 is even parity, as the result table and the connection dialog confirm below.
    dialog->findChild<QComboBox *>(QStringLiteral("scanParity"))->setCurrentIndex(2);
    dialog->findChild<QSpinBox *>(QStringLiteral("scanFirstAddress"))->setValue(3);
    dialog->findChild<QSpinBox *>(QStringLiteral("scanLastAddress"))->setValue(7);
    auto *results = dialog->findChild<QTableWidget *>(QStringLiteral("scanResults"));
    auto *start = dialog->findChild<QPushButton *>(QStringLiteral("scanStart"));
    auto *progress = dialog->findChild<QProgressBar *>(QStringLiteral("scanProgress"));
    start->click();
    // The bar counts addresses done, not the address itself: 3 to 7 makes five. Changing the range
    // changes this number.
    QTRY_COMPARE_WITH_TIMEOUT(progress->value(), 5, kScanLimitMs);
    QCOMPARE(results->rowCount(), 1);
    QCOMPARE(results->item(0, 0)->text(), QString::number(address));
    QCOMPARE(results->item(0, 1)->text(), QStringLiteral("19200"));
    QCOMPARE(results->item(0, 2)->text(), QStringLiteral("偶校验"));
    QCOMPARE(results->item(0, 4)->text(), moduleUid(module));

    // The button acts on the chosen row, so the selection comes first.
    results->selectRow(0);
    dialog->findChild<QPushButton *>(QStringLiteral("scanUse"))->click();
    QTRY_VERIFY(!dialog->isVisible());
    DialogChoseConnPort *connection = nullptr;
    // Nothing here hands out the connection dialog, so it is looked up by type among the
    // application's top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *candidate = qobject_cast<DialogChoseConnPort *>(widget)) {
            connection = candidate;
        }
    }
    QVERIFY(connection);
    QVERIFY(connection->isVisible());
    QVERIFY(connection->isUseUart());
    QCOMPARE(connection->getPortName(), pty.first());
    QCOMPARE(connection->getBaud(), 19200);
    QCOMPARE(connection->getParity(), QSerialPort::EvenParity);
    QCOMPARE(connection->getDevAddr(), address);
    // Filling in the dialog must not talk to the module: the scan's single read is still the only
    // request.
    QCOMPARE(module.requests().size(), 1);
    QVERIFY(onlyInformationReads(module.requests()));
}

void TestSerialScan::theWindowsScanShouldStopWhenCancelled_data()
{
    QTest::addColumn<bool>("closeDialog");
    QTest::newRow("stop button") << false;
    QTest::newRow("dialog closed") << true;
}

void TestSerialScan::theWindowsScanShouldStopWhenCancelled()
{
    QFETCH(bool, closeDialog);
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    LinePeer peer(pty.second());
    QVERIFY(peer.isOpen());
    SComboBox::setPortNameProvider([&pty]() { return QStringList{pty.first()}; });
    const auto restorePorts = qScopeGuard([]() { SComboBox::setPortNameProvider({}); });
    SerialScanDialog dialog;
    dialog.show();
    auto *start = dialog.findChild<QPushButton *>(QStringLiteral("scanStart"));
    auto *status = dialog.findChild<QLabel *>(QStringLiteral("scanStatus"));
    start->click();
    // Three requests on the line prove that the scan is running before it is stopped.
    QVERIFY(peer.waitForBytes(3 * kReadRequestBytes));
    if (closeDialog) {
        dialog.reject();
    } else {
        // The start button works as the stop button while a scan runs.
        start->click();
    }
    // Counted after the stop; 300 ms later the number has to be the same, so no further address
    // was asked.
    const int sent = peer.received().size();
    QTest::qWait(300);
    QCOMPARE(peer.received().size(), sent);
    // The text means that the scan has stopped.
    QVERIFY2(status->text().startsWith(QStringLiteral("扫描已停止")), qPrintable(status->text()));
}

// The window tests need widgets, hence QTEST_MAIN with its QApplication instead of the guiless
// form.
QTEST_MAIN(TestSerialScan)
#include "tst_serialscan.moc"
