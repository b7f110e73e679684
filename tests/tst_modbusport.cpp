#include "comm/lib/modbus/modbusport.h"
#include "finishrecorder.h"
#include "linepeer.h"
#include "testsupport.h"

#include <QtTest>

namespace {
const QString kUid = QStringLiteral("0123456789abcdef01234567");

// Frames as they appear on the line (device address 1, CRC low byte first).
const QByteArray kReadUartFrame = QByteArray::fromHex("01030515000ad4c5");
} // namespace

class TestModbusPort : public QObject
{
    Q_OBJECT

private slots:
    void requestBeforeFirstConnectWaitsForTheLine();
    void silentModuleTimesOutAfterOneRetry();
    void reconnectWhilePendingAbortsTheRequest();
    void closeWhilePendingAbortsTheRequest();
    void closedLineMidExchangeReleasesThePort();
};

void TestModbusPort::requestBeforeFirstConnectWaitsForTheLine()
{
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    LinePeer peer(pty.second());
    QVERIFY(peer.isOpen());
    ModbusPort port;
    FinishRecorder recorder(&port);
    QCOMPARE(port.readHoldingReg(0x0515, 10, kUid), 0);
    QCOMPARE(port.connectPort(pty.first()), 0);
    QVERIFY(peer.waitForBytes(kReadUartFrame.size()));
    QCOMPARE(peer.take(kReadUartFrame.size()), kReadUartFrame);
}

void TestModbusPort::silentModuleTimesOutAfterOneRetry()
{
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    LinePeer peer(pty.second());
    ModbusPort port;
    FinishRecorder recorder(&port);
    QCOMPARE(port.connectPort(pty.first()), 0);
    QCOMPARE(port.readHoldingReg(0x0515, 10, kUid), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, 10000);
    QCOMPARE(recorder.lastErr(), int(QModbusDevice::TimeoutError));
    QCOMPARE(peer.received(), kReadUartFrame + kReadUartFrame);
    QCOMPARE(recorder.uids.last(), kUid);
}

void TestModbusPort::reconnectWhilePendingAbortsTheRequest()
{
    TestSupport::PtyPair pty;
    TestSupport::PtyPair other;
    QVERIFY(pty.isReady() && other.isReady());
    LinePeer peer(pty.second());
    LinePeer otherPeer(other.second());
    ModbusPort port;
    FinishRecorder recorder(&port);
    QCOMPARE(port.connectPort(pty.first()), 0);
    QCOMPARE(port.readHoldingReg(0x0515, 10, kUid), 0);
    QVERIFY(peer.waitForBytes(kReadUartFrame.size()));
    QCOMPARE(port.connectPort(other.first()), 0);
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.lastErr(), int(QModbusDevice::ReplyAbortedError));
    QCOMPARE(port.readHoldingReg(0x0515, 10, kUid), 0);
    QVERIFY(otherPeer.waitForBytes(kReadUartFrame.size()));
    QCOMPARE(otherPeer.take(kReadUartFrame.size()), kReadUartFrame);
}

void TestModbusPort::closeWhilePendingAbortsTheRequest()
{
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    LinePeer peer(pty.second());
    ModbusPort port;
    FinishRecorder recorder(&port);
    QCOMPARE(port.connectPort(pty.first()), 0);
    QCOMPARE(port.readHoldingReg(0x0515, 10, kUid), 0);
    QVERIFY(peer.waitForBytes(kReadUartFrame.size()));
    port.closePort();
    QCOMPARE(recorder.count(), 1);
    QCOMPARE(recorder.lastErr(), int(QModbusDevice::ReplyAbortedError));
}

void TestModbusPort::closedLineMidExchangeReleasesThePort()
{
    TestSupport::PtyPair pty;
    TestSupport::PtyPair other;
    QVERIFY(pty.isReady() && other.isReady());
    ModbusPort port;
    FinishRecorder recorder(&port);
    {
        LinePeer peer(pty.second());
        QCOMPARE(port.connectPort(pty.first()), 0);
        QCOMPARE(port.readHoldingReg(0x0515, 10, kUid), 0);
        QVERIFY(peer.waitForBytes(kReadUartFrame.size()));
    }
    pty.close();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(), 1, 10000);
    qDebug() << "err" << recorder.lastErr();
    QVERIFY(recorder.lastErr() != 0);
    LinePeer otherPeer(other.second());
    QCOMPARE(port.connectPort(other.first()), 0);
    QCOMPARE(port.readHoldingReg(0x0515, 10, kUid), 0);
    QVERIFY(otherPeer.waitForBytes(kReadUartFrame.size()));
}

QTEST_GUILESS_MAIN(TestModbusPort)
#include "tst_modbusport.moc"
