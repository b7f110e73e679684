// confdevctl --trace and --trace-file: every frame on the line, serial and
// Ethernet, with the request each answer belongs to, written as text or as a
// pcapng capture that a real packet reader opens; credentials never appear.
#include "ctlrun.h"
#include "journalvalues.h"
#include "linepeer.h"
#include "simulatedserialmodule.h"
#include "testsupport.h"
#include "udpmodules.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const int kSeed = 11;
// Longer than the prefixes that the tests search for: eight characters in text and hex, six in the
// raw capture.
const char kPassword[] = "trace-pw-4711";

// The password as it would show in a trace line (hexadecimal) or a file.
QStringList secretForms()
{
    // Eight characters, "trace-pw", are enough to find a password that is cut or split further on.
    // The forms are the plain text, "74 72 61 63 65 2D 70 77" as a trace line prints bytes, and
    // the same digits without spaces. Callers compare without regard to case.
    const QByteArray bytes = QByteArray(kPassword).left(8);
    return {QString::fromLatin1(bytes), QString::fromLatin1(bytes.toHex(' ')).toUpper(),
            QString::fromLatin1(bytes.toHex())};
}

// A pattern may match anywhere in a line unless it is anchored with ^. Matches keep the order of
// the text, so two results can be compared directly.
QStringList linesMatching(const QString &text, const QString &pattern)
{
    QStringList found;
    const QRegularExpression expression(pattern);
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (expression.match(line).hasMatch()) {
            found << line;
        }
    }
    return found;
}

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened looks like an empty one. A check that something is absent
    // therefore proves nothing by itself, and callers first establish that the file has the
    // expected content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// tshark's fields of every packet of the capture, one line each.
QStringList packetFields(const QString &capture, QString *problem)
{
    // A missing reader is reported through *problem and so fails the test instead of skipping it.
    // On success *problem is left as it was, so the caller passes an empty string and tests
    // whether it stayed empty.
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    if (tshark.isEmpty()) {
        *problem = QStringLiteral("tshark is missing (scripts/deps test installs it)");
        return {};
    }
    QProcess reader;
    // The checksums are checked too: 1 is the reader's "good".
    reader.start(tshark, {"-r", capture,
                          "-o", "ip.check_checksum:TRUE",
                          "-o", "udp.check_checksum:TRUE",
                          "-T", "fields",
                          "-E", "separator=,",
                          "-e", "ip.src",
                          "-e", "udp.srcport",
                          "-e", "ip.dst",
                          "-e", "udp.dstport",
                          "-e", "ip.checksum.status",
                          "-e", "udp.checksum.status"});
    // The wait is also false when the process could not be started or needs more than 60 seconds.
    // The caller checks the number of packets in addition to the problem text.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        *problem = QString::fromUtf8(reader.readAllStandardError());
        return {};
    }
    // Each line has six fields in the order of the -e options: source address and port at 0 and 1,
    // destination at 2 and 3, then the IP and UDP checksum states at 4 and 5.
    return QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Each claim about a hidden password is paired with proof that the password really travelled,
// taken from the module's journal or the saved read. Without that proof, a trace lacking the
// password could simply mean that it was never sent.
class TestConfdevctlTrace : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void ethernetTraceShouldPairEveryAnswerWithItsRequest();
    void captureShouldOpenInAPacketReaderWithTheRealAddresses();
    void textTraceFileShouldHoldTheLinesOfStandardError();
    void serialTraceShouldShowTheSwitchAndEveryFrame();
    void badTraceOptionsShouldEndWithTwoBeforeAnythingIsSent_data();
    void badTraceOptionsShouldEndWithTwoBeforeAnythingIsSent();

private:
    bool startModules();
    bool setPassword(const QStringList &before = {}, QString *trace = nullptr);

    // Kept until the next startModules() or the end of the program, so the journal can still be
    // read after confdevctl has finished.
    std::unique_ptr<UdpModules> modules;
    // Shared by the tests of this class, so each file written here needs its own name.
    QTemporaryDir folder;
};

void TestConfdevctlTrace::init()
{
    // Runs before anything is started, because the Ethernet requests go to the broadcast address
    // and would reach other devices on a shared network.
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(folder.isValid());
}

bool TestConfdevctlTrace::startModules()
{
    // The assignment destroys the modules of the previous test before start() is called, so the
    // old and new ones do not answer side by side.
    modules = std::make_unique<UdpModules>();
    const bool started =
        modules->start(1, kSeed, QStringList{QStringLiteral("--interface-mask"), QStringLiteral("0xff")});
    if (!started) {
        // The caller's QVERIFY shows just the failed expression, so the reason is logged here.
        qWarning() << modules->errorText();
    }
    return started;
}

// Sets the password with the trace options given; *trace: its standard error.
bool TestConfdevctlTrace::setPassword(const QStringList &before, QString *trace)
{
    // The trace options go in front of the command name. The uid is taken from the running module,
    // so startModules() must have succeeded first.
    const CtlRun set = CtlRun::run(before + QStringList{"set", "--uid", modules->uids().at(0),
                                                        QStringLiteral("mqtt.password=%1").arg(kPassword)});
    if (trace) {
        *trace = set.err;
    }
    return set.exitCode == 0;
}

void TestConfdevctlTrace::ethernetTraceShouldPairEveryAnswerWithItsRequest()
{
    QVERIFY(startModules());
    QString trace;
    QVERIFY(setPassword({QStringLiteral("--trace")}, &trace));

    // A request leaves port 52445 for the broadcast address at port 52685, and the answer comes
    // back from 52685 to 52445. The dots of the address are escaped to match literally.
    const QStringList sent =
        linesMatching(trace, QStringLiteral(" TX udp .*:52445 -> 255\\.255\\.255\\.255:52685 "));
    const QStringList received = linesMatching(trace, QStringLiteral(" RX udp .*:52445 <- .*:52685 "));
    QVERIFY2(!sent.isEmpty() && !received.isEmpty(), qPrintable(trace));
    // The password block went out (fc 0x10 at 0xA400) and the module took it.
    QVERIFY2(!linesMatching(trace, QStringLiteral("TX udp .*fc 0x10 start 0xA400 count 120")).isEmpty(),
             qPrintable(trace));
    QString written;
    // The module's journal shows what arrived, independently of the trace. If the block is written
    // more than once, the last write counts.
    for (const QJsonObject &line : modules->lines(QStringLiteral("dir"), QStringLiteral("rx"))) {
        if (line.value(QStringLiteral("function")).toInt() == 16 &&
            line.value(QStringLiteral("start")).toInt() == 0xA400) {
            written = textAt(jsonValues(line), 60);
        }
    }
    QCOMPARE(written, QString::fromLatin1(kPassword));
    // Every answer names a request that was sent before it.
    for (const QString &line : received) {
        const QRegularExpressionMatch answer =
            QRegularExpression(QStringLiteral("answers #(\\d+)")).match(line);
        QVERIFY2(answer.hasMatch(), qPrintable(line));
        // For "answers #3" this looks for a line whose second word is #3 and whose third is TX.
        // The space after the number keeps #3 from matching #31.
        QVERIFY2(!linesMatching(trace, QStringLiteral("^\\S+ #%1 TX ").arg(answer.captured(1))).isEmpty(),
                 qPrintable(line));
    }
    for (const QString &secret : secretForms()) {
        QVERIFY2(!trace.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
    }
}

void TestConfdevctlTrace::captureShouldOpenInAPacketReaderWithTheRealAddresses()
{
    QVERIFY(startModules());
    // Stores the password in the module first, so that the read below has a password to bring
    // back.
    QVERIFY(setPassword());
    const QString capture = folder.filePath(QStringLiteral("read.pcapng"));
    const QString saved = folder.filePath(QStringLiteral("full.json"));
    // No format is named: this .pcapng file must open as a capture, while trace.txt in the next
    // test must hold text lines. --include-secrets affects the saved JSON, which has to contain
    // the password, while the capture must still hide it.
    const CtlRun read = CtlRun::run({"--trace-file", capture, "read", "--uid", modules->uids().at(0),
                                     "--include-secrets", "--out", saved});
    QVERIFY2(read.exitCode == 0, qPrintable(read.summary()));
    QVERIFY2(fileBytes(saved).contains(kPassword), "the read did not carry the password");

    QString problem;
    const QStringList packets = packetFields(capture, &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Search, device information, then the module's blocks: requests and answers.
    QVERIFY2(packets.size() >= 8, qPrintable(packets.join('\n')));
    int requests = 0;
    int answers = 0;
    for (const QString &packet : packets) {
        const QStringList fields = packet.split(QLatin1Char(','));
        QVERIFY2(fields.size() == 6, qPrintable(packets.join(QLatin1Char('\n'))));
        // Both checksums must be good even though the password bytes were replaced, so they have
        // to fit the packet as it stands in the file.
        QCOMPARE(fields.mid(4), (QStringList{"1", "1"}));
        // The source port tells the direction: 52445 is confdevctl asking, anything else must be
        // the module answering from 52685.
        if (fields.at(1) == QLatin1String("52445")) {
            QCOMPARE(fields.mid(2, 2), (QStringList{"255.255.255.255", "52685"}));
            ++requests;
        } else {
            QCOMPARE(fields.at(1), QStringLiteral("52685"));
            QCOMPARE(fields.at(3), QStringLiteral("52445"));
            // An answer needs a real sender that differs from its receiver, so one placeholder
            // address used for both would fail.
            QVERIFY2(fields.at(0) != fields.at(2) && !fields.at(0).isEmpty(), qPrintable(packet));
            ++answers;
        }
    }
    // The loop would also pass with packets in one direction only.
    QVERIFY(requests > 0 && answers > 0);
    const QByteArray bytes = fileBytes(capture);
    // A capture holds raw bytes, so the plain text is searched and not the hex forms. The prefix
    // is "trace-", six characters.
    QVERIFY(!bytes.contains(QByteArray(kPassword).left(6)));
}

void TestConfdevctlTrace::textTraceFileShouldHoldTheLinesOfStandardError()
{
    QVERIFY(startModules());
    const QString path = folder.filePath(QStringLiteral("trace.txt"));
    QString trace;
    // One run writes both outputs, so even the leading time and number of each line can be
    // compared. The file is given in the form with an equals sign here, unlike in the capture
    // test.
    QVERIFY(setPassword({QStringLiteral("--trace-file=") + path, QStringLiteral("--trace")}, &trace));
    const QString file = QString::fromUtf8(fileBytes(path));
    const QStringList fileLines = linesMatching(file, QStringLiteral(" (TX|RX) "));
    // Two empty lists would be equal too, so a minimum of two requests with answers is required
    // first.
    QVERIFY(fileLines.size() >= 4);
    QCOMPARE(fileLines, linesMatching(trace, QStringLiteral(" (TX|RX) ")));
    for (const QString &secret : secretForms()) {
        QVERIFY2(!file.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
    }
}

void TestConfdevctlTrace::serialTraceShouldShowTheSwitchAndEveryFrame()
{
    // Local objects are destroyed in reverse order, so the module ends before the pair it is
    // connected to.
    TestSupport::PtyPair pty;
    QVERIFY(pty.isReady());
    SimulatedSerialModule module(pty.second(), {QStringLiteral("--interface-mask"), QStringLiteral("0x81")});
    QVERIFY(module.isReady());
    const QStringList target{"--serial", pty.first(), "--baud", "9600", "--address", "1"};
    const CtlRun set = CtlRun::run(QStringList{"--trace", "set"} + target +
                                   QStringList{QStringLiteral("mqtt.password=%1").arg(kPassword)});
    QVERIFY2(set.exitCode == 0, qPrintable(set.summary()));
    // The port name becomes part of regular expressions below, so its special characters must lose
    // their meaning.
    const QString port = QRegularExpression::escape(pty.first());

    // The switch command first, as its bytes: "$01CM_ZTASCII_TO_MODBUSRTU\r\n".
    const QStringList switches = linesMatching(set.err, QStringLiteral(" TX ascii %1 ").arg(port));
    QCOMPARE(switches.size(), 1);
    // The "| " in front of the first byte marks the start of the dump, so this compares the whole
    // command and not just its tail.
    QVERIFY2(
        switches.at(0).endsWith(QLatin1String("| 24 30 31 43 4D 5F 5A 54 41 53 43 49 49 5F 54 4F 5F 4D 4F 44 "
                                              "42 55 53 52 54 55 0D 0A")),
        qPrintable(switches.at(0)));
    // The device-information read as the module received it, CRC included.
    const QStringList reads = linesMatching(
        set.err, QStringLiteral(" TX rtu %1 \\[uid \\S+ dev 1 fc 0x03 start 0xA000 count 35\\]").arg(port));
    QVERIFY2(!reads.isEmpty(), qPrintable(set.err));
    // Address 01, function 03, start A000 and count 0023, which is 35 registers as in the pattern
    // above. withCrc() adds the checksum that the line carries.
    const QByteArray readFrame = LinePeer::withCrc(QByteArray::fromHex("0103a0000023"));
    QVERIFY2(reads.at(0).endsWith(QLatin1String("| ") + QString::fromLatin1(readFrame.toHex(' ')).toUpper()),
             qPrintable(reads.at(0)));
    // The number of this request is needed to find the one answer that refers to it.
    const QRegularExpressionMatch first =
        QRegularExpression(QStringLiteral("^\\S+ #(\\d+) ")).match(reads.at(0));
    QVERIFY(first.hasMatch());
    // The answer starts with address 01, function 03 and the byte count 46 hex: 35 registers of
    // two bytes are 70 bytes.
    const QStringList answers = linesMatching(
        set.err, QStringLiteral(" RX rtu %1 \\[uid \\S+ dev 1 fc 0x03 .*answers #%2\\] \\| 01 03 46 ")
                     .arg(port, first.captured(1)));
    QCOMPARE(answers.size(), 1);
    // The password write reached the module, yet the trace shows none of it.
    QVERIFY(!linesMatching(set.err, QStringLiteral(" TX rtu .*fc 0x10 start 0xA400 count 120")).isEmpty());
    bool moduleGotIt = false;
    for (const QJsonObject &line : module.requests()) {
        if (line.value(QStringLiteral("start")).toInt() == 0xA400 &&
            line.value(QStringLiteral("function")).toInt() == 16) {
            // Assigned and not accumulated, so the last write of the block decides.
            moduleGotIt = textAt(jsonValues(line), 60) == QLatin1String(kPassword);
        }
    }
    QVERIFY(moduleGotIt);
    for (const QString &secret : secretForms()) {
        QVERIFY2(!set.err.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
    }
}

void TestConfdevctlTrace::badTraceOptionsShouldEndWithTwoBeforeAnythingIsSent_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("message");

    // The option has no value because the test appends the options at the very end of the command
    // line. In front of the command, "read" would be taken as the file name.
    QTest::newRow("file missing") << QStringList{"--trace-file"}
                                  << QStringLiteral("--trace-file needs a file");
    QTest::newRow("file empty") << QStringList{"--trace-file="}
                                << QStringLiteral("--trace-file needs a file");
    // The option is well formed here and fails when the file is to be created, which must also
    // happen before the first request.
    QTest::newRow("folder that does not exist")
        << QStringList{"--trace-file", "/nonexistent/folder/trace.pcapng"}
        << QStringLiteral("cannot write the trace file");
}

void TestConfdevctlTrace::badTraceOptionsShouldEndWithTwoBeforeAnythingIsSent()
{
    QFETCH(QStringList, options);
    QFETCH(QString, message);
    // A module must be running and listening, or the final check that it received nothing would
    // pass for the wrong reason.
    QVERIFY(startModules());
    const CtlRun run = CtlRun::run(QStringList{"read", "--uid", modules->uids().at(0)} + options);
    QVERIFY2(run.exitCode == 2, qPrintable(run.summary()));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QCOMPARE(modules->lines(QStringLiteral("dir"), QStringLiteral("rx")).size(), 0);
}

QTEST_MAIN(TestConfdevctlTrace)
#include "tst_confdevctl_trace.moc"
