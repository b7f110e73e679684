// confdevctl against simulated Ethernet modules (modsim --udp) on a segment
// of the private network: what it saves, what it writes (modsim's journal),
// what it reports, and what it refuses to send.
#include "ctlrun.h"
#include "forgedreplies.h"
#include "journalvalues.h"
#include "ctl/factwording.h"
#include "prj/document/csvsheet.h"
#include "prj/document/moduleconfigjson.h"
#include "testsupport.h"
#include "udpmodules.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Runs the confdevctl program as a user would against simulated modules, and judges it by its exit
// code, its printed text, the files it saves and the journal of what the modules received and
// answered. The backup test takes its expected values from the journal, so a saved file is
// compared with what went over the wire. Tests that run several commands often note the journal's
// length first and then look at the lines added after it. startModules() must come before any use
// of modules(). The temporary folder is shared by all the tests, while the simulator is replaced
// by each one.
const int kSeed = 7;
// Handed to ForgedReplies::sendFromSegment() as the place where confdevctl receives its answers.
const char kToolAddress[] = "10.77.1.1";

// All four fields must agree. A field absent from the journal line reads as an empty string or as
// 0, so it does not pass for the values asked for. The secrets test, for instance, looks for
// direction rx, function 16 (Modbus write multiple registers) and start 0xA400.
bool isLine(const QJsonObject &line, const QString &uid, const char *direction, int function, int start)
{
    return line.value(QStringLiteral("uid")).toString() == uid &&
           line.value(QStringLiteral("dir")).toString() == QLatin1String(direction) &&
           line.value(QStringLiteral("function")).toInt() == function &&
           line.value(QStringLiteral("start")).toInt() == start;
}

// The result of open() is not looked at: a file that is missing or is not valid JSON gives an
// empty object. The backup test fails on that at once, because format then reads as 0 where 1 is
// wanted.
QJsonObject fileObject(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList uidTarget(const QString &uid)
{
    return {QStringLiteral("--uid"), uid};
}

} // namespace

// Qt Test runs these slots in the order declared, on one object, with init() before each test and
// before each row of its data. A _data slot is paired with its test by name, so the two must be
// renamed together. Files written to the folder by one test are still there in the next, so a test
// writes its own input again and does not count on an empty folder.
class TestConfdevctlEthernet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void backupShouldSaveEveryModuleAsItsRegistersHold();
    void restoreShouldWriteOnlyTheChangedBlocksThenVerifyThem();
    void restoreShouldCloneOntoAnotherModuleOnlyWhenAllowed();
    void readBackShouldCatchAModuleThatLies_data();
    void readBackShouldCatchAModuleThatLies();
    void invalidInputShouldSendNothing_data();
    void invalidInputShouldSendNothing();
    void secretsShouldStayOutOfFilesOutputAndLog();
    void diffShouldSayWhetherTheModuleHoldsTheFile();
    void searchShouldListEveryModule_data();
    void searchShouldListEveryModule();
    void forgedAnswersToTheSearchShouldNotBecomeModules_data();
    void forgedAnswersToTheSearchShouldNotBecomeModules();
    void csvOutputShouldWriteAFormulaModelNameAsText();
    void aModuleThatDoesNotAnswerShouldEndWithFour();
    void aFailingBlockShouldBeNamedWithItsReason_data();
    void aFailingBlockShouldBeNamedWithItsReason();

private:
    bool startModules(int count, const QStringList &extra = {});
    // Only builds the name. It points at a real file once backup has run with --out set to the
    // backup folder, since that command names each file after the module's uid.
    QString file(const QString &uid) const
    {
        return folder.filePath(QStringLiteral("backup/") + uid + ".json");
    }

    // Dereferences the pointer without a check, so a test may call it only after startModules()
    // has created the simulator.
    UdpModules &modules() { return *running; }

    // Null until the first startModules(). The last simulator started stays alive after its test
    // and is destroyed when the next one replaces it or the test object ends.
    std::unique_ptr<UdpModules> running;
    // Created with the test object and removed with it, so no test cleans up after itself.
    QTemporaryDir folder;
};

void TestConfdevctlEthernet::init()
{
    // Checked before each test, so that nothing is started or sent when the requirement is not
    // met.
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(folder.isValid());
}

// Returns false instead of failing the test itself, because a QVERIFY in here would only leave
// this helper and let the caller run on. Callers therefore wrap the call in QVERIFY.
bool TestConfdevctlEthernet::startModules(int count, const QStringList &extra)
{
    // A fresh simulator, and with it a fresh journal.
    running = std::make_unique<UdpModules>();
    // The assignment above has already destroyed the previous simulator, so this one starts after
    // the old one is gone. The seed and the mask are the same for every test, and extra adds the
    // faults or the profile a single test wants.
    const bool started = modules().start(
        count, kSeed, QStringList{QStringLiteral("--interface-mask"), QStringLiteral("0xff")} + extra);
    // The reason goes to the log here, since the caller's QVERIFY can only say that the call
    // returned false.
    if (!started) {
        qWarning() << modules().errorText();
    }
    return started;
}

void TestConfdevctlEthernet::backupShouldSaveEveryModuleAsItsRegistersHold()
{
    QVERIFY(startModules(3));
    const CtlRun backup =
        CtlRun::run({QStringLiteral("backup"), QStringLiteral("--out"), folder.filePath("backup")});
    QVERIFY2(backup.exitCode == 0, qPrintable(backup.summary()));
    QVERIFY2(backup.err.contains(QLatin1String("3 found, 3 saved")), qPrintable(backup.err));

    // Taken after the backup has ended, so it holds the very answers from which the files were
    // made.
    const QList<QJsonObject> journal = modules().journal();
    for (const QString &uid : modules().uids()) {
        const QJsonObject saved = fileObject(file(uid));
        QCOMPARE(saved.value("format").toInt(), 1);
        QCOMPARE(saved.value("device").toObject().value("uid").toString(), uid);
        // Each block is looked up by its start register, and the indexes used below count from
        // that start. value() gives 0 for an index that is not there, so a block that was never
        // answered shows up as a failed comparison and not as a crash.
        const QVector<quint16> uart = answeredValues(journal, uid, 0x0515);
        const QVector<quint16> can = answeredValues(journal, uid, 0xA200);
        const QVector<quint16> eth = answeredValues(journal, uid, 0xA100);
        const QVector<quint16> mqtt1 = answeredValues(journal, uid, 0xA300);
        const QVector<quint16> mqtt2 = answeredValues(journal, uid, 0xA400);
        const QVector<quint16> mqtt3 = answeredValues(journal, uid, 0xA500);
        const QVector<quint16> mqtt4 = answeredValues(journal, uid, 0xA600);
        const QJsonObject fileUart = saved.value("uart").toObject();
        QCOMPARE(fileUart.value("address").toInt(), int(uart.value(2)));
        // The register holds the rate in hundreds while the file holds the full number: 96 in the
        // register is 9600 in the file.
        QCOMPARE(fileUart.value("baud").toInt(), uart.value(5) * 100);
        QCOMPARE(fileUart.value("asciiAutoSendMs").toInt(), int(uart.value(7)));
        QCOMPARE(saved.value("can").toObject().value("address").toInt(), int(can.value(2)));
        QCOMPARE(saved.value("can").toObject().value("rateKbps").toInt(), int(can.value(3)));
        const QJsonObject fileEth = saved.value("eth").toObject();
        // An IP address takes two registers, which is why the starts go up in twos: 3 for the
        // address, 5 for the mask, 7 for the gateway.
        QCOMPARE(fileEth.value("ip").toString(), ipAt(eth, 3));
        QCOMPARE(fileEth.value("mask").toString(), ipAt(eth, 5));
        QCOMPARE(fileEth.value("gateway").toString(), ipAt(eth, 7));
        QCOMPARE(fileEth.value("dns2").toString(), ipAt(eth, 11));
        // The block carries the address twice: the configured one at index 3, saved under eth, and
        // this one at index 13, saved under device as the address now in use.
        QCOMPARE(saved.value("device").toObject().value("currentIp").toString(), ipAt(eth, 13));
        const QJsonObject fileMqtt = saved.value("mqtt").toObject();
        // The file has one mqtt object, but on the module it is spread over four blocks. The
        // client id and the server address even share a block, the second text starting 60
        // registers after the first.
        QCOMPARE(fileMqtt.value("serverPort").toInt(), int(mqtt1.value(5)));
        QCOMPARE(fileMqtt.value("userName").toString(), textAt(mqtt2, 0));
        QCOMPARE(fileMqtt.value("clientId").toString(), textAt(mqtt3, 0));
        QCOMPARE(fileMqtt.value("serverAddress").toString(), textAt(mqtt3, 60));
        QCOMPARE(fileMqtt.value("publishTopic").toString(), textAt(mqtt4, 0));
        // A backup reads and never writes.
        QCOMPARE(writesOf(journal, uid), QStringList());
    }
}

void TestConfdevctlEthernet::restoreShouldWriteOnlyTheChangedBlocksThenVerifyThem()
{
    QVERIFY(startModules(3));
    // The middle one of three, so that a command reaching the wrong module would show on a
    // neighbour.
    const QString uid = modules().uids().at(1);
    QCOMPARE(
        CtlRun::run({QStringLiteral("backup"), QStringLiteral("--out"), folder.filePath("backup")}).exitCode,
        0);
    // Changes one field in eth and one in mqtt and leaves uart and can alone, so that the restore
    // below has both kinds of block to deal with.
    const CtlRun change = CtlRun::run(
        QStringList{QStringLiteral("set")} + uidTarget(uid) +
        QStringList{QStringLiteral("eth.ip=192.168.1.77"), QStringLiteral("mqtt.clientId=changed")});
    QVERIFY2(change.exitCode == 0, qPrintable(change.summary()));
    // The set above has written to the same journal. Without this mark its writes would be counted
    // as the restore's.
    const int before = modules().journal().size();

    const CtlRun restore = CtlRun::run(QStringList{QStringLiteral("restore"), file(uid)} + uidTarget(uid));
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.summary()));
    const QList<QJsonObject> lines = modules().journal().mid(before);
    // The order matters as well as the set of writes. eth is written and committed before mqtt is
    // begun. Only the client id in block a500 differs, yet all four mqtt blocks are written and
    // then committed once, so mqtt is treated as a whole.
    QCOMPARE(writesOf(lines, uid), (QStringList{"write a100", "commit", "write a300", "write a400",
                                                "write a500", "write a600", "commit"}));
    for (const QString &other : modules().uids()) {
        if (other != uid) {
            QCOMPARE(writesOf(lines, other), QStringList());
        }
    }
    QVERIFY(restore.out.contains(QRegularExpression(QStringLiteral("uart +unchanged"))));
    QVERIFY(restore.out.contains(QRegularExpression(QStringLiteral("can +unchanged"))));
    QVERIFY(restore.out.contains(QRegularExpression(QStringLiteral("eth +written and verified"))));
    QVERIFY(restore.out.contains(QRegularExpression(QStringLiteral("mqtt +written and verified"))));
    // Read back after the last commit: the module now holds the file again.
    QCOMPARE(ipAt(answeredValues(lines, uid, 0xA100), 3),
             fileObject(file(uid)).value("eth").toObject().value("ip").toString());
    // The client id the module had before the set changed it, which the backup had kept.
    QCOMPARE(textAt(answeredValues(lines, uid, 0xA500), 0), QStringLiteral("zt-") + uid);
}

// A clone of a live module would share its IP address and MQTT client id:
// the segment is searched first, as apply does, and the write refused unless
// duplicates are allowed.
void TestConfdevctlEthernet::restoreShouldCloneOntoAnotherModuleOnlyWhenAllowed()
{
    QVERIFY(startModules(3));
    const QString source = modules().uids().at(0);
    const QString clone = modules().uids().at(2);
    QCOMPARE(CtlRun::run({QStringLiteral("read"), QStringLiteral("--uid"), source, QStringLiteral("--out"),
                          folder.filePath("source.json")})
                 .exitCode,
             0);
    int before = modules().journal().size();
    // Exit code 2 is the one that invalid input gets too: the command was turned down before
    // anything was written. Both clashes must be named in one run, so that the user need not mend
    // one only to meet the other.
    const CtlRun refused = CtlRun::run(
        QStringList{QStringLiteral("restore"), folder.filePath("source.json")} + uidTarget(clone));
    QVERIFY2(refused.exitCode == 2, qPrintable(refused.summary()));
    QVERIFY2(
        refused.err.contains(
            QStringLiteral("error: eth.ip: the same IP address as module %1 (192.168.1.10)").arg(source)),
        qPrintable(refused.err));
    QVERIFY2(refused.err.contains(QStringLiteral("error: mqtt.clientId: the same MQTT client id as module %1 "
                                                 "(zt-%1)")
                                      .arg(source)),
             qPrintable(refused.err));
    QVERIFY2(refused.err.contains(QLatin1String("nothing written")), qPrintable(refused.err));
    // Every module is looked at, the source included. Reads are allowed here, since the search has
    // to learn the others' addresses and client ids.
    for (const QString &uid : modules().uids()) {
        QCOMPARE(writesOf(modules().journal().mid(before), uid), QStringList());
    }

    // set meets the same check; a field no two modules must differ in needs no search.
    const CtlRun set = CtlRun::run(QStringList{QStringLiteral("set")} + uidTarget(clone) +
                                   QStringList{QStringLiteral("mqtt.clientId=zt-") + source});
    QVERIFY2(set.exitCode == 2, qPrintable(set.summary()));
    QVERIFY2(set.err.contains(QLatin1String("error: mqtt.clientId: the same MQTT client id")),
             qPrintable(set.err));
    // The mark is still the one taken before the refused restore, so this covers both refused
    // commands.
    QCOMPARE(writesOf(modules().journal().mid(before), clone), QStringList());
    // Moved forward because the next check looks at every line, and the searches above have left
    // lines for all three modules.
    before = modules().journal().size();
    QCOMPARE(CtlRun::run(QStringList{QStringLiteral("set")} + uidTarget(clone) +
                         QStringList{QStringLiteral("uart.baud=19200")})
                 .exitCode,
             0);
    // Stricter than looking for writes: even a read or a search request reaching another module
    // would put its uid in the journal and fail here.
    for (const QJsonObject &line : modules().journal().mid(before)) {
        QVERIFY2(line.value(QStringLiteral("uid")).toString() == clone, qPrintable(describeExchange(line)));
    }

    before = modules().journal().size();
    const CtlRun allowed = CtlRun::run(QStringList{QStringLiteral("restore"), folder.filePath("source.json"),
                                                   QStringLiteral("--allow-duplicates")} +
                                       uidTarget(clone));
    QVERIFY2(allowed.exitCode == 0, qPrintable(allowed.summary()));
    // Duplicates are allowed, but the user is still told that the file came from another module.
    QVERIFY2(allowed.err.contains(QStringLiteral("note: the file describes module %1").arg(source)),
             qPrintable(allowed.err));
    const QList<QJsonObject> lines = modules().journal().mid(before);
    QCOMPARE(writesOf(lines, source), QStringList());
    QVERIFY(writesOf(lines, clone).contains(QStringLiteral("write a100")));
    // Proof that the clone now holds the source's identity: its own address ended in .12, and its
    // client id had its own uid after zt-.
    QCOMPARE(ipAt(answeredValues(lines, clone, 0xA100), 3), QStringLiteral("192.168.1.10"));
    QCOMPARE(textAt(answeredValues(lines, clone, 0xA500), 0), QStringLiteral("zt-") + source);
}

void TestConfdevctlEthernet::readBackShouldCatchAModuleThatLies_data()
{
    // The faults are given to the simulator, not to confdevctl. mismatch is the exact text
    // expected, so it also fixes which value is called wanted and which found.
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QString>("mismatch");
    // The value found is the address the first module starts with, which shows that the write had
    // no effect.
    QTest::newRow("keeps the old value") << QStringList{"--unwritten-block", "eth"} << "eth.ip=192.168.1.77"
                                         << "eth.ip: wanted 192.168.1.77, found 192.168.1.10";
    QTest::newRow("stores another value") << QStringList{"--altered-block", "can"} << "can.address=9"
                                          << "can.address: wanted 9, found 10";
}

void TestConfdevctlEthernet::readBackShouldCatchAModuleThatLies()
{
    QFETCH(QStringList, fault);
    QFETCH(QString, assignment);
    QFETCH(QString, mismatch);
    QVERIFY(startModules(1, fault));
    // Exit code 1, not 2: the input was good and was sent, but the module does not hold what was
    // asked for.
    const CtlRun set = CtlRun::run(QStringList{QStringLiteral("set")} + uidTarget(modules().uids().at(0)) +
                                   QStringList{assignment});
    QVERIFY2(set.exitCode == 1, qPrintable(set.summary()));
    QVERIFY2(set.out.contains(QLatin1String("written but MISMATCH")), qPrintable(set.out));
    QVERIFY2(set.out.contains(mismatch), qPrintable(set.out));
    // The module acknowledged the write and its commit.
    QVERIFY(writesOf(modules().journal(), modules().uids().at(0)).contains(QStringLiteral("commit")));

    // The same report for machines: every row whole.
    const CtlRun json =
        CtlRun::run(QStringList{QStringLiteral("set"), QStringLiteral("--format"), QStringLiteral("json")} +
                    uidTarget(modules().uids().at(0)) + QStringList{assignment});
    QCOMPARE(json.exitCode, 1);
    // Stays empty when no row carries the mismatch text. The comparison of its outcome below then
    // fails, so a missing row cannot pass unnoticed.
    QJsonObject mismatchRow;
    for (const QJsonValue &row : json.jsonList(QStringLiteral("blocks"))) {
        if (row.toObject().value("detail").toString() == mismatch) {
            mismatchRow = row.toObject();
        }
    }
    QCOMPARE(mismatchRow.value("outcome").toString(), QStringLiteral("written but MISMATCH"));
    QCOMPARE(mismatchRow.value("block").toString(), assignment.section(QLatin1Char('.'), 0, 0));
}

void TestConfdevctlEthernet::invalidInputShouldSendNothing_data()
{
    // The placeholders are needed because the rows are built before the test has started a module
    // or written its file, so neither the uid nor the path is known yet.
    QTest::addColumn<QStringList>("arguments"); // {file} and {uid} are filled in
    QTest::addColumn<QByteArray>("document");
    // Text that must appear on standard error. In most rows it is the key at fault, so that the
    // user is told which value to change.
    QTest::addColumn<QString>("field");
    const QStringList set = {"set", "--uid", "{uid}"};
    const QStringList restore = {"restore", "{file}", "--uid", "{uid}"};
    const QByteArray none;
    QTest::newRow("bad IP") << set + QStringList{"eth.ip=192.168.1"} << none << "eth.ip";
    // Modbus gives single devices the addresses 1 to 247. This row and the next take the values
    // just outside that range, 0 at one end and 248 at the other, once through set and once
    // through a file.
    QTest::newRow("address 0") << set + QStringList{"uart.address=0"} << none << "uart.address";
    QTest::newRow("address 248") << restore << QByteArray(R"({"format": 1, "uart": {"address": 248}})")
                                 << "uart.address";
    // Texts in the MQTT blocks start 60 registers apart, and a register has two bytes, which
    // leaves 120 bytes. This is one more.
    QTest::newRow("text of 121 bytes")
        << set + QStringList{"mqtt.clientId=" + QString(121, 'c')} << none << "mqtt.clientId";
    // The character U+6C34 lies beyond U+00FF, the last one Latin-1 has, so it cannot be stored as
    // a single byte.
    QTest::newRow("character outside Latin-1")
        << set + QStringList{QStringLiteral("mqtt.publishTopic=plant/\u6c34")} << none << "mqtt.publishTopic";
    QTest::newRow("unknown key") << restore << QByteArray(R"({"format": 1, "uart": {"adress": 7}})")
                                 << "uart.adress";
    // There is no key to name when the file cannot be parsed at all, so the message itself is
    // looked for.
    QTest::newRow("malformed JSON") << restore << QByteArray(R"({"format": 1, "uart": )") << "malformed JSON";
    QTest::newRow("format 2") << restore << QByteArray(R"({"format": 2, "uart": {"address": 7}})")
                              << "format";
    QTest::newRow("loopback IP") << set + QStringList{"eth.ip=127.0.0.1"} << none << "eth.ip";
    QTest::newRow("unspecified IP") << set + QStringList{"eth.ip=0.0.0.0"} << none << "eth.ip";
    QTest::newRow("multicast IP") << restore << QByteArray(R"({"format": 1, "eth": {"ip": "239.1.2.3"}})")
                                  << "eth.ip";
    QTest::newRow("network address of its own mask")
        << set + QStringList{"eth.ip=10.1.0.0", "eth.mask=255.255.0.0"} << none << "eth.ip";
    QTest::newRow("mask with holes") << restore
                                     << QByteArray(R"({"format": 1, "eth": {"mask": "255.0.255.0"}})")
                                     << "eth.mask";
}

void TestConfdevctlEthernet::invalidInputShouldSendNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, document);
    QFETCH(QString, field);
    QVERIFY(startModules(1));
    // Written for every row, even those for set, whose arguments never mention it. In those rows
    // it is simply empty.
    QFile input(folder.filePath("input.json"));
    QVERIFY(input.open(QIODevice::WriteOnly));
    input.write(document);
    // Closed before the program starts, so that the text is on disk and not still in this
    // process's buffer.
    input.close();
    arguments.replaceInStrings(QStringLiteral("{file}"), input.fileName());
    arguments.replaceInStrings(QStringLiteral("{uid}"), modules().uids().at(0));

    const CtlRun run = CtlRun::run(arguments);
    QVERIFY2(run.exitCode == 2, qPrintable(run.summary()));
    QVERIFY2(run.err.contains(field), qPrintable(run.err));
    // Not a single request may have arrived, neither a read nor a search: the input has to be
    // judged before the network is touched.
    QCOMPARE(modules().lines(QStringLiteral("dir"), QStringLiteral("rx")).size(), 0);
}

void TestConfdevctlEthernet::secretsShouldStayOutOfFilesOutputAndLog()
{
    QVERIFY(startModules(1));
    const QString uid = modules().uids().at(0);
    // The runs below use this folder as their working directory, and the empty file llog/llog
    // makes them write a diagnostic log there. It has to exist before the first run.
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("llog")));
    QFile logSwitch(folder.filePath("llog/llog"));
    QVERIFY(logSwitch.open(QIODevice::WriteOnly));
    logSwitch.close();
    QList<CtlRun> runs;
    // Keeps every run, so that the loop at the end can search the output of all of them. The
    // result is returned as a copy and stays valid when a later append moves the list.
    auto run = [&](const QStringList &arguments) {
        runs.append(CtlRun::run(arguments, folder.path()));
        return runs.constLast();
    };

    QCOMPARE(run(QStringList{"set", "--uid", uid, "mqtt.password=first-pw-4711"}).exitCode, 0);
    QCOMPARE(run({"read", "--uid", uid, "--out", folder.filePath("plain.json")}).exitCode, 0);
    QCOMPARE(run({"read", "--uid", uid, "--out", folder.filePath("full.json"), "--include-secrets"}).exitCode,
             0);
    QCOMPARE(run({"read", "--uid", uid, "--format", "json"}).exitCode, 0);
    QCOMPARE(run({"read", "--uid", uid}).exitCode, 0);
    // Left out altogether, not saved as an empty text. The restore below depends on this: a
    // missing key means that the module's own value is kept.
    QVERIFY(!fileObject(folder.filePath("plain.json")).value("mqtt").toObject().contains("password"));
    QCOMPARE(fileObject(folder.filePath("full.json")).value("mqtt").toObject().value("password").toString(),
             QStringLiteral("first-pw-4711"));

    // The module's secret changes; the file without secrets, restored, writes it back as it is.
    QCOMPARE(run({"set", "--uid", uid, "mqtt.password=second-pw-4712", "mqtt.clientId=other"}).exitCode, 0);
    const int before = modules().journal().size();
    QCOMPARE(run({"restore", folder.filePath("plain.json"), "--uid", uid}).exitCode, 0);
    QVector<quint16> written;
    // If the block was written more than once, the last write counts. If it was never written, the
    // list stays empty and the comparison fails.
    for (const QJsonObject &line : modules().journal().mid(before)) {
        if (isLine(line, uid, "rx", 16, 0xA400)) {
            written = jsonValues(line);
        }
    }
    // The block with the password is written whole, so the tool must fill in the current secret,
    // which the file does not have. An empty text here would wipe the password.
    QCOMPARE(textAt(written, 60), QStringLiteral("second-pw-4712"));
    // The restore has put the client id back, so the password is the difference left. The diff
    // must report it by its exit code without printing either value, which the loop below checks.
    QCOMPARE(run({"diff", folder.filePath("full.json"), "--uid", uid}).exitCode, 1);

    QStringList logText;
    for (const QString &name : QDir(folder.filePath("llog")).entryList({QStringLiteral("*.csv")})) {
        QFile log(folder.filePath("llog/" + name));
        QVERIFY(log.open(QIODevice::ReadOnly));
        logText << QString::fromUtf8(log.readAll());
    }
    // Guards the search that follows: an absent or empty log would contain no secret either, and
    // the test would prove nothing.
    QVERIFY2(!logText.isEmpty() && logText.join("").contains(QLatin1String("confdevctl")),
             "no log was written");
    // Only the beginnings of the two passwords are looked for, so a secret cut short in the output
    // or the log is found as well.
    for (const QString &secret : {QStringLiteral("first-pw"), QStringLiteral("second-pw")}) {
        QVERIFY2(!logText.join("").contains(secret), qPrintable(secret));
        for (const CtlRun &done : qAsConst(runs)) {
            QVERIFY2(!done.out.contains(secret) && !done.err.contains(secret), qPrintable(done.summary()));
        }
    }
}

void TestConfdevctlEthernet::diffShouldSayWhetherTheModuleHoldsTheFile()
{
    QVERIFY(startModules(1));
    const QString uid = modules().uids().at(0);
    const QString saved = folder.filePath("saved.json");
    QCOMPARE(CtlRun::run({"read", "--uid", uid, "--out", saved}).exitCode, 0);
    const CtlRun same = CtlRun::run({"diff", saved, "--uid", uid});
    QVERIFY2(same.exitCode == 0 && same.out.contains(QLatin1String("no differences")),
             qPrintable(same.summary()));
    QCOMPARE(CtlRun::run({"set", "--uid", uid, "uart.baud=19200"}).exitCode, 0);
    const CtlRun changed = CtlRun::run({"diff", saved, "--uid", uid});
    QVERIFY2(changed.exitCode == 1, qPrintable(changed.summary()));
    // The file's value comes first and the module's second: 9600 was saved, 19200 was set
    // afterwards.
    QVERIFY(changed.out.contains(QRegularExpression(QStringLiteral("uart.baud +9600 +19200"))));
    // Counted over the whole journal, from the read to the last diff. The only write is the one
    // made by set, so neither read nor diff writes.
    QCOMPARE(writesOf(modules().journal(), uid), (QStringList{"write 515", "commit"}));
}

void TestConfdevctlEthernet::searchShouldListEveryModule_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("firstLine");
    QTest::newRow("table") << "table"
                           << "uid  ";
    QTest::newRow("csv") << "csv"
                         << "uid,model,address,mac,ip,interfaces";
    QTest::newRow("json") << "json"
                          << "{";
}

void TestConfdevctlEthernet::searchShouldListEveryModule()
{
    QFETCH(QString, format);
    QFETCH(QString, firstLine);
    QVERIFY(startModules(3));
    const CtlRun search = CtlRun::run({"search", "--format", format, "--wait", "500"});
    QVERIFY2(search.exitCode == 0, qPrintable(search.summary()));
    QVERIFY2(search.out.startsWith(firstLine), qPrintable(search.out));
    for (int index = 0; index < 3; ++index) {
        QVERIFY2(search.out.contains(modules().uids().at(index)), qPrintable(search.out));
        QVERIFY2(search.out.contains(QStringLiteral("192.168.1.%1").arg(10 + index)), qPrintable(search.out));
    }
}

// Somebody on the segment answers the search with a thousand made-up uids
// that answer nothing else. The search behind each command lists the real
// modules only, counts the others, and reads none of them block by block
// (which took a time-out and its retries each).
void TestConfdevctlEthernet::forgedAnswersToTheSearchShouldNotBecomeModules_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("found"); // on standard error, once the search is over
    // A search reports no count of the modules it found in this form, so the column is empty and
    // the check on it is skipped. Its rows are counted instead.
    QTest::newRow("search") << QStringList{"search", "--format", "csv"} << QString();
    QTest::newRow("search in two rounds")
        << QStringList{"search", "--format", "csv", "--rounds", "2"} << QString();
    QTest::newRow("backup") << QStringList{"backup", "--out", "{folder}"} << "3 found, 3 saved";
    QTest::newRow("apply") << QStringList{"apply", "{sheet}", "--dry-run"} << "found 3 module(s)";
}

void TestConfdevctlEthernet::forgedAnswersToTheSearchShouldNotBecomeModules()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, found);
    const int forgedCount = 1000;
    // Long enough for the forged answers to arrive within it, whatever the load.
    const int waitMs = 3000;
    // Reading each forged uid as a module took minutes; a search now ends
    // within its wait and a grace of a second.
    const int longestRunMs = waitMs + 30000;
    QVERIFY(startModules(3));
    QFile sheet(folder.filePath("sheet.csv"));
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    // A sheet with a row for each real module, giving them the addresses 20, 21 and 22. Only the
    // apply row names this file, and with --dry-run.
    sheet.write("uid,can.address\n");
    for (int index = 0; index < 3; ++index) {
        sheet.write(QStringLiteral("%1,%2\n").arg(modules().uids().at(index)).arg(20 + index).toLatin1());
    }
    sheet.close();
    arguments.replaceInStrings(QStringLiteral("{folder}"), folder.filePath("forged-backup"));
    arguments.replaceInStrings(QStringLiteral("{sheet}"), sheet.fileName());

    // Started directly and not through CtlRun::run(), which returns when the program has ended:
    // the forged answers have to be sent while it is still running.
    QProcess ctl;
    ctl.setProcessEnvironment(TestSupport::ctlEnvironment(QString()));
    ctl.start(TestSupport::builtProgram(QStringLiteral("confdevctl")),
              arguments + QStringList{QStringLiteral("--wait"), QString::number(waitMs)});
    QElapsedTimer clock;
    clock.start();
    // The forged answers follow the search on the wire, as they would.
    QVERIFY(modules().lines(QStringLiteral("dir"), QStringLiteral("rx")).isEmpty());
    // The first request in the journal shows that the search is on its way. The check above makes
    // sure that the journal had none before.
    QTRY_VERIFY_WITH_TIMEOUT(!modules().lines(QStringLiteral("dir"), QStringLiteral("rx")).isEmpty(), 5000);
    QVERIFY(ForgedReplies::sendFromSegment(ForgedReplies::burstOfNewModules(forgedCount, 0xFF),
                                           QLatin1String(kToolAddress), 1));
    // The clock was started before the search began. If less than the wait has passed on it, the
    // search itself must still be listening.
    QVERIFY2(clock.elapsed() < waitMs, "the forged answers came after the search wait");
    // The time already used is taken off the limit: after 1000 ms, 32000 of the 33000 are left.
    const bool ended = ctl.waitForFinished(longestRunMs - static_cast<int>(clock.elapsed()));
    if (!ended) {
        // A program that hangs is ended here and waited for, so that its output so far can be put
        // into the failure message.
        ctl.kill();
        ctl.waitForFinished();
    }
    const QString out = QString::fromUtf8(ctl.readAllStandardOutput());
    const QString err = QString::fromUtf8(ctl.readAllStandardError());
    const QString summary = QStringLiteral("--- stdout\n%1--- stderr\n%2").arg(out, err);
    QVERIFY2(ended, qPrintable(QStringLiteral("still running after %1 ms\n").arg(longestRunMs) + summary));
    QVERIFY2(ctl.exitCode() == 0, qPrintable(summary));
    QVERIFY2(err.contains(QStringLiteral("%1 answer(s) to the search came from uids that then answered none "
                                         "of their reads: not listed as modules")
                              .arg(forgedCount)),
             qPrintable(summary));
    QVERIFY2(found.isEmpty() || err.contains(found), qPrintable(summary));
    // Half of a 24-character uid is enough to look for, so a shortened one would be noticed too.
    QVERIFY2(!(out + err).contains(ForgedReplies::forgedUid(0).left(12)), qPrintable(summary));
    if (arguments.first() == QLatin1String("search")) {
        for (const QString &uid : modules().uids()) {
            QVERIFY2(out.contains(uid), qPrintable(summary));
        }
        // trimmed() drops the last line break, which would otherwise count as one more line. What
        // remains is the header and three rows, also after two rounds: a module that answers twice
        // is listed once.
        QCOMPARE(out.trimmed().split(QLatin1Char('\n')).size(), 1 + 3);
    }
}

// A model name a spreadsheet would run as a command: the CSV of search and
// of history carry it as text, and read back as a sheet it is the name again.
void TestConfdevctlEthernet::csvOutputShouldWriteAFormulaModelNameAsText()
{
    const QString model = QStringLiteral("=cmd|'/c calc'!A");
    QFile profile(folder.filePath("formula.json"));
    QVERIFY(profile.open(QIODevice::WriteOnly));
    profile.write(QJsonDocument(QJsonObject{{QStringLiteral("model"), model}}).toJson());
    profile.close();
    QVERIFY(startModules(1, {QStringLiteral("--profile"), profile.fileName()}));
    const QString uid = modules().uids().at(0);

    const CtlRun search = CtlRun::run({"search", "--format", "csv", "--wait", "500"});
    QVERIFY2(search.exitCode == 0, qPrintable(search.summary()));
    // An apostrophe is expected before the equals sign, which makes a spreadsheet take the cell as
    // text. The name has no comma, double quote or line break, so the cell needs no CSV quoting.
    QVERIFY2(search.out.contains(QStringLiteral("\n%1,'%2,").arg(uid, model)), qPrintable(search.out));
    CsvSheet listed;
    ConfigProblem problem;
    QVERIFY2(CsvSheet::parse(search.out.toUtf8(), &listed, &problem), qPrintable(FactWording::message(problem)));
    QCOMPARE(listed.rows().size(), 1);
    // The parser has to take the apostrophe off again, or a sheet made from a search would carry a
    // model name the module does not have.
    QCOMPARE(listed.rows().constFirst().cells.at(listed.header().indexOf(QStringLiteral("model"))), model);

    const QString workingFolder = folder.filePath("history");
    QVERIFY(QDir().mkpath(workingFolder));
    // set and history are given the same folder, so that history can report the change just made.
    QCOMPARE(CtlRun::run({"set", "--uid", uid, "uart.baud=19200"}, workingFolder).exitCode, 0);
    const CtlRun history = CtlRun::run({"history", "--format", "csv"}, workingFolder);
    QVERIFY2(history.exitCode == 0, qPrintable(history.summary()));
    QVERIFY2(history.out.contains(QStringLiteral(",%1,'%2,uart,").arg(uid, model)), qPrintable(history.out));
}

void TestConfdevctlEthernet::aModuleThatDoesNotAnswerShouldEndWithFour()
{
    QVERIFY(startModules(1));
    // No module has this uid. One retry means two attempts, as the message says, and the 200 ms
    // apply to each of them.
    const CtlRun read =
        CtlRun::run({"read", "--uid", "000000000000000000000001", "--timeout", "200", "--retries", "1"});
    QCOMPARE(read.exitCode, 4);
    QVERIFY2(read.err.contains(QLatin1String("device information: no answer within 200 ms (2 attempts)")),
             qPrintable(read.err));
}

void TestConfdevctlEthernet::aFailingBlockShouldBeNamedWithItsReason_data()
{
    QTest::addColumn<QStringList>("fault");
    QTest::addColumn<QByteArray>("profile"); // written to {profile} when given
    QTest::addColumn<QString>("failure");
    // The fault is in one of the four mqtt blocks, but the message names the part of the
    // configuration as the user knows it, mqtt.
    QTest::newRow("exception") << QStringList{"--exception-block", "mqtt2"} << QByteArray()
                               << "mqtt: the module answered with a Modbus exception";
    QTest::newRow("wrong signature") << QStringList{"--profile", "{profile}"}
                                     << QByteArray(R"({"blocks": {"info": [0, 4660]}})")
                                     << "device information: wrong signature";
}

void TestConfdevctlEthernet::aFailingBlockShouldBeNamedWithItsReason()
{
    QFETCH(QStringList, fault);
    QFETCH(QByteArray, profile);
    QFETCH(QString, failure);
    // Written in every row, but used only where the arguments contain {profile}. In the other row
    // it is an empty file that nobody opens.
    QFile profileFile(folder.filePath("profile.json"));
    QVERIFY(profileFile.open(QIODevice::WriteOnly));
    profileFile.write(profile);
    profileFile.close();
    fault.replaceInStrings(QStringLiteral("{profile}"), profileFile.fileName());
    QVERIFY(startModules(1, fault));
    // No retries, so one failed attempt settles it. The exit code is 4, as for a module that is
    // silent, so only the message tells the two cases apart.
    const CtlRun read =
        CtlRun::run({"read", "--uid", modules().uids().at(0), "--timeout", "300", "--retries", "0"});
    QCOMPARE(read.exitCode, 4);
    QVERIFY2(read.err.contains(failure), qPrintable(read.err));
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc file is included after
// it because a class with Q_OBJECT declared in a .cpp file needs its generated code in the same
// file.
QTEST_GUILESS_MAIN(TestConfdevctlEthernet)
#include "tst_confdevctl_ethernet.moc"
