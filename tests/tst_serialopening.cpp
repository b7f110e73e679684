// The serial opening both programs use, over a pseudo-terminal pair: the
// mode-switch bytes on the line, the waits before the Modbus master
// connects, and an opening that is skipped, cancelled or refused.
#include "linepeer.h"
#include "prj/modbus/uartmbfunction.h"
#include "prj/session/modeswitchcommand.h"
#include "prj/session/serialopening.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {
const int kWaitMs = 5000;
} // namespace

class TestSerialOpening : public QObject
{
    Q_OBJECT

private slots:
    void switchesSettlesThenConnects_data();
    void switchesSettlesThenConnects();
    void skippedSwitchSendsNothing();
    void cancelledOpeningStaysSilent();
    void portThatCannotOpenFails();
};

void TestSerialOpening::switchesSettlesThenConnects_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("9600 address 1") << 9600 << 1 << QByteArray("$01CM_ZTASCII_TO_MODBUSRTU\r\n");
    QTest::newRow("1200 address 0x2A") << 1200 << 0x2A << QByteArray("$2:CM_ZTASCII_TO_MODBUSRTU\r\n");
}

void TestSerialOpening::switchesSettlesThenConnects()
{
    QFETCH(int, baud);
    QFETCH(int, address);
    QFETCH(QByteArray, command);
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    LinePeer peer(line.second());
    QVERIFY(peer.isOpen());
    UartMbFunction function;
    SerialOpening opening(function.port);
    QSignalSpy opened(&opening, &SerialOpening::opened);
    QSignalSpy failed(&opening, &SerialOpening::failed);

    QElapsedTimer sinceStart;
    sinceStart.start();
    opening.start(TestSupport::serialTarget(line.first(), baud, address));
    QVERIFY(opening.isRunning());
    QVERIFY(peer.waitForBytes(command.size(), kWaitMs));
    QCOMPARE(peer.take(command.size()), command);
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, kWaitMs);
    // The command's time on the line, then the module's settle time: never
    // less, whatever the load (the event loop counts whole milliseconds, so a
    // millisecond a wait is rounding, not an early connect).
    const qint64 waitedMs = sinceStart.nsecsElapsed() / 1000000;
    const int roundingMs = 2;
    QVERIFY2(waitedMs + roundingMs >= ModeSwitchCommand::lineTimeMs(baud) + SerialOpening::kSwitchSettleMs,
             qPrintable(QString::number(waitedMs)));
    QVERIFY(!opening.isRunning());
    QCOMPARE(failed.count(), 0);
    QCOMPARE(peer.received(), QByteArray());
    function.port->closePort();
}

void TestSerialOpening::skippedSwitchSendsNothing()
{
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    LinePeer peer(line.second());
    UartMbFunction function;
    SerialOpening opening(function.port);
    QSignalSpy opened(&opening, &SerialOpening::opened);
    LinkTarget target = TestSupport::serialTarget(line.first(), 9600, 1);
    target.modeSwitch = LinkTarget::ModeSwitch::Skip;

    opening.start(target);
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, kWaitMs);
    QTest::qWait(50);
    QCOMPARE(peer.received(), QByteArray());
    function.port->closePort();
}

// Cancelled while the command is on the line: no signal, and the master
// never takes the port.
void TestSerialOpening::cancelledOpeningStaysSilent()
{
    TestSupport::PtyPair line;
    QVERIFY(line.isReady());
    LinePeer peer(line.second());
    UartMbFunction function;
    SerialOpening opening(function.port);
    QSignalSpy opened(&opening, &SerialOpening::opened);
    QSignalSpy failed(&opening, &SerialOpening::failed);

    opening.start(TestSupport::serialTarget(line.first(), 1200, 1));
    QVERIFY(peer.waitForBytes(1, kWaitMs));
    opening.cancel();
    QVERIFY(!opening.isRunning());
    QTest::qWait(ModeSwitchCommand::lineTimeMs(1200) + 2 * SerialOpening::kSwitchSettleMs);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(failed.count(), 0);

    // The line is free for the next opening.
    peer.take(peer.received().size());
    opening.start(TestSupport::serialTarget(line.first(), 9600, 1));
    QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, kWaitMs);
    function.port->closePort();
}

void TestSerialOpening::portThatCannotOpenFails()
{
    UartMbFunction function;
    SerialOpening opening(function.port);
    QSignalSpy opened(&opening, &SerialOpening::opened);
    QSignalSpy failed(&opening, &SerialOpening::failed);

    opening.start(TestSupport::serialTarget(QStringLiteral("/dev/confdev-no-such-port"), 9600, 1));
    // Told at once, so the window reports it from the click.
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    QCOMPARE(opened.count(), 0);
    QVERIFY(!opening.isRunning());
}

QTEST_MAIN(TestSerialOpening)
#include "tst_serialopening.moc"
