// The mode-switch command on a pseudo-terminal line: its bytes, the line
// rate it goes out at, how long the port is held, and what the module does.
#include "linepeer.h"
#include "prj/session/modeswitchcommand.h"
#include "prj/session/serialmodeswitch.h"
#include "simulatedserialmodule.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads the command from the far end on a thread of its own and notes the
// line speed of the near end at the moment the command has arrived, while
// the switch still holds the port.
class SpeedProbe
{
public:
    SpeedProbe(const QString &nearEnd, const QString &farEnd)
    {
        // O_NONBLOCK keeps open and read from waiting, and O_NOCTTY keeps the terminal from
        // becoming the controlling one of the test process.
        nearFd = ::open(nearEnd.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
        farFd = ::open(farEnd.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        // Started last, because run() uses both descriptors at once.
        worker = std::thread([this] { run(); });
    }
    // The worker must end before the descriptors are closed, and destroying a joinable std::thread
    // would terminate the program. The join is skipped when speedWhenArrived() has already done
    // it.
    ~SpeedProbe()
    {
        if (worker.joinable()) {
            worker.join();
        }
        ::close(nearFd);
        ::close(farFd);
    }
    // Waits for the worker, whose end also makes speed readable without a lock. Call it once: a
    // second join would throw. B0 means the command did not arrive in full or the settings could
    // not be read.
    speed_t speedWhenArrived()
    {
        worker.join();
        return speed;
    }

private:
    void run()
    {
        QByteArray bytes;
        // 28 is the length of the whole command: $, two address characters, 23 of text, CR and LF.
        // With 500 polls of 10 ms the worker gives up after about five seconds of silence.
        for (int round = 0; round < 500 && bytes.size() < 28; ++round) {
            pollfd waiting{farFd, POLLIN, 0};
            if (::poll(&waiting, 1, 10) > 0) {
                char buffer[64];
                const ssize_t n = ::read(farFd, buffer, sizeof buffer);
                if (n > 0) {
                    bytes.append(buffer, static_cast<int>(n));
                }
            }
        }
        termios settings{};
        if (bytes.size() >= 28 && ::tcgetattr(nearFd, &settings) == 0) {
            speed = ::cfgetospeed(&settings);
        }
    }

    int nearFd = -1;
    int farFd = -1;
    speed_t speed = B0;
    std::thread worker;
};

// How many descriptors of this process are open on the device behind a path.
int openHandles(const QString &path)
{
    // The entries in /proc/self/fd point at the real device, so a symbolic link given as path has
    // to be resolved before comparing.
    const QString device = QFileInfo(path).canonicalFilePath();
    int count = 0;
    for (const QFileInfo &entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System)) {
        count += entry.symLinkTarget() == device ? 1 : 0;
    }
    return count;
}

// Takes the two address characters ready-made, so the expected bytes do not come from the code
// under test.
QByteArray command(const char *address)
{
    return QByteArray("$") + address + "CM_ZTASCII_TO_MODBUSRTU\r\n";
}

const int kWaitMs = 5000;

} // namespace

// The near end of a pseudo-terminal pair goes to SerialModeSwitch, and a LinePeer, a SpeedProbe or
// a simulated module watches the far end. Cases that need a line make their own pair, so no state
// passes between them.
class TestSerialModeSwitch : public QObject
{
    Q_OBJECT

private slots:
    void commandCarriesTheAddress_data();
    void commandCarriesTheAddress();
    void unsupportedRateRunsTheLineAt9600_data();
    void unsupportedRateRunsTheLineAt9600();
    void waitCoversTheCommandAtTheGivenRate_data();
    void waitCoversTheCommandAtTheGivenRate();
    void portIsHeldUntilTheCommandHasLeft();
    void missingPortIsRefused();
    void moduleSwitchesOnlyForItsAddress_data();
    void moduleSwitchesOnlyForItsAddress();
};

// Each hex digit is sent as the character '0' plus its value, so the digits above 9 run on past
// '9': 10 is 0x0A and gives "0:", 247 is 0xF7 and gives "?7".
void TestSerialModeSwitch::commandCarriesTheAddress_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("address 1") << 1 << command("01");
    QTest::newRow("address 10") << 10 << command("0:");
    QTest::newRow("address 0x11") << 0x11 << command("11");
    QTest::newRow("address 247") << 247 << command("?7");
}

void TestSerialModeSwitch::commandCarriesTheAddress()
{
    QFETCH(int, address);
    QFETCH(QByteArray, bytes);
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    LinePeer peer(pty.second());
    QVERIFY(peer.isOpen());
    QVERIFY(TestSupport::sendModeSwitch(pty.first(), 115200, address));
    QVERIFY(peer.waitForBytes(28));
    QCOMPARE(bytes.size(), 28);
    QCOMPARE(peer.received(), bytes);
    QCOMPARE(ModeSwitchCommand::bytes(address), bytes);
}

void TestSerialModeSwitch::unsupportedRateRunsTheLineAt9600_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<uint>("lineSpeed");
    QTest::newRow("600 falls back") << 600 << uint(B9600);
    // 1200 is below 9600 and is kept, so 9600 stands in for rates that are not supported and is no
    // lower limit.
    QTest::newRow("1200 kept") << 1200 << uint(B1200);
}

void TestSerialModeSwitch::unsupportedRateRunsTheLineAt9600()
{
    QFETCH(int, baud);
    QFETCH(uint, lineSpeed);
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    // The probe must be waiting before start(), since it samples the speed when the command
    // arrives.
    SpeedProbe probe(pty.first(), pty.second());
    SerialModeSwitch modeSwitch;
    QSignalSpy finished(&modeSwitch, &SerialModeSwitch::finished);
    modeSwitch.start(TestSupport::serialTarget(pty.first(), baud, 1));
    QCOMPARE(uint(probe.speedWhenArrived()), lineSpeed);
    // wait() reacts to a new signal only, so one that has already come is counted first.
    QVERIFY(finished.count() == 1 || finished.wait(kWaitMs));
}

// The figures fit 28 bytes of 11 bits plus 20 ms, in whole milliseconds: 308 bits at 9600 take 32
// ms, giving 52; at 600 they take 513 ms, giving 533.
void TestSerialModeSwitch::waitCoversTheCommandAtTheGivenRate_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("sleepMs");
    QTest::newRow("9600") << 9600 << 52;
    QTest::newRow("115200") << 115200 << 22;
    QTest::newRow("600 counts as given") << 600 << 533;
    QTest::newRow("zero sized for 9600") << 0 << 52;
    QTest::newRow("negative sized for 9600") << -300 << 52;
}

void TestSerialModeSwitch::waitCoversTheCommandAtTheGivenRate()
{
    QFETCH(int, baud);
    QFETCH(int, sleepMs);
    QCOMPARE(ModeSwitchCommand::lineTimeMs(baud), sleepMs);
}

// The command is on the line as soon as start() returns, and the port stays
// open until the command has had its time on the line; it can then be
// opened again for the next switch.
void TestSerialModeSwitch::portIsHeldUntilTheCommandHasLeft()
{
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    LinePeer peer(pty.second());
    QVERIFY(peer.isOpen());
    SerialModeSwitch modeSwitch;
    QSignalSpy finished(&modeSwitch, &SerialModeSwitch::finished);
    for (int round = 1; round <= 2; ++round) {
        // At 1200 bit/s the hold is about 276 ms, long enough to see the port open.
        modeSwitch.start(TestSupport::serialTarget(pty.first(), 1200, 1));
        QCOMPARE(openHandles(pty.first()), 1);
        QVERIFY(peer.waitForBytes(28 * round));
        QVERIFY(finished.wait(kWaitMs));
        QCOMPARE(openHandles(pty.first()), 0);
    }
    QCOMPARE(finished.count(), 2);
    QCOMPARE(peer.received(), command("01") + command("01"));
}

void TestSerialModeSwitch::missingPortIsRefused()
{
    QTemporaryDir folder;
    SerialModeSwitch modeSwitch;
    QSignalSpy finished(&modeSwitch, &SerialModeSwitch::finished);
    QSignalSpy failed(&modeSwitch, &SerialModeSwitch::failed);
    modeSwitch.start(TestSupport::serialTarget(folder.filePath(QStringLiteral("ttyMissing")), 9600, 1));
    // No event loop has run since start(), so the failure is reported from inside that call.
    QCOMPARE(failed.count(), 1);
    QVERIFY(!failed.first().first().toString().isEmpty());
    // Twice the hold time, 104 ms, for a finished signal that came by mistake to show up.
    QTest::qWait(ModeSwitchCommand::lineTimeMs(9600) * 2);
    QCOMPARE(finished.count(), 0);
}

void TestSerialModeSwitch::moduleSwitchesOnlyForItsAddress_data()
{
    QTest::addColumn<int>("moduleAddress");
    QTest::addColumn<int>("address");
    QTest::addColumn<bool>("switched");
    QTest::newRow("address 1") << 1 << 1 << true;
    QTest::newRow("address 10") << 10 << 10 << true;
    QTest::newRow("address 247") << 247 << 247 << true;
    QTest::newRow("other address") << 2 << 1 << false;
}

void TestSerialModeSwitch::moduleSwitchesOnlyForItsAddress()
{
    QFETCH(int, moduleAddress);
    QFETCH(int, address);
    QFETCH(bool, switched);
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    SimulatedSerialModule module(pty.second(), {QStringLiteral("--address"), QString::number(moduleAddress)});
    QVERIFY(module.isReady());
    QVERIFY(TestSupport::sendModeSwitch(pty.first(), 9600, address));
    const QString outcome = switched ? QStringLiteral("mode-switch") : QStringLiteral("ascii-ignored");
    // Waiting for the outcome the row expects, ascii-ignored for a foreign address, ensures the
    // module has read the command before the count of switches is taken.
    QVERIFY(module.waitFor([&](const QList<QJsonObject> &) { return !module.events(outcome).isEmpty(); }));
    const QJsonObject event = module.events(outcome).first();
    QCOMPARE(QByteArray::fromHex(event.value(QStringLiteral("raw")).toString().toLatin1()),
             ModeSwitchCommand::bytes(address));
    QCOMPARE(module.events(QStringLiteral("mode-switch")).size(), switched ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestSerialModeSwitch)
#include "tst_serialmodeswitch.moc"
