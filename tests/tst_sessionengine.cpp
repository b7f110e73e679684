/*
 * Runs the session layer against a fake device function, so no hardware is needed. Most tests put
 * a ResultRouter on the fake and build channels, readers or appliers on that router; the pacer is
 * driven alone by a simple loop. Results come back either forged by the test or answered by the
 * fake after a set exchange time, and the channel's callbacks or the finished signals end the
 * wait. The tests then compare the reported outcome with the calls the fake recorded, so a wrong
 * number or order of requests fails even when the outcome is right. Since most waits run the event
 * loop, results and time-outs are delivered inside the wait.
 */
#include "ctl/factwording.h"
#include "fakedevicefunction.h"
#include "prj/session/blockrequests.h"
#include "prj/session/fleetapplier.h"
#include "prj/session/fleetpacer.h"
#include "prj/session/fleetreader.h"
#include "prj/session/moduleapplier.h"
#include "prj/session/modulechannel.h"
#include "prj/session/modulereader.h"
#include "prj/document/restoreplan.h"
#include "prj/session/resultrouter.h"

#include <QtTest>

#include <optional>

namespace {

// The uids differ in their first digit, so a sorted list puts kModule before kThird.
const QString kModule = QStringLiteral("0123456789abcdef01234567");
const QString kOther = QStringLiteral("76543210fedcba9876543210");
const QString kThird = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaa");
// Serial, CAN and Ethernet: every block.
const quint32 kAllInterfaces = 0x91;

// A forged result: "R_UART_CONF_V1 own", "W_DEV_CMD_V1 own 5a51", "R_UART_CONF_V1 other err 2".
struct Forged
{
    VirMbFunction::EFUNC func;
    QString uid;
    // Stays 0 unless the text gives a word, which lets a row forge a command result that lacks its
    // commit word.
    quint16 commandWord;
    // 0 is success; the rows use 2 for a Modbus exception and -1 for a wrong signature.
    int err;
};

// The first two words are the function and the module, and what follows is read as pairs of key
// and value. "W_DEV_CMD_V1 own word 5a51" gives kModule, command word 0x5a51 and err 0. A value
// without its key in front is not taken.
Forged parseForged(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '));
    const QMetaEnum funcs = QMetaEnum::fromType<VirMbFunction::EFUNC>();
    // The name must be spelled exactly as the enumerator, as keyToValue gives -1 for an unknown
    // one. Any second word but "own" means kOther.
    Forged forged{static_cast<VirMbFunction::EFUNC>(funcs.keyToValue(parts.at(0).toLatin1().constData())),
                  parts.at(1) == QLatin1String("own") ? kModule : kOther, 0, 0};
    // Stopping at k + 1 keeps at(k + 1) in range when the last key has no value.
    for (int k = 2; k + 1 < parts.size(); k += 2) {
        if (parts.at(k) == QLatin1String("word")) {
            // Words are hexadecimal without a prefix; err below is decimal and may be negative.
            forged.commandWord = static_cast<quint16>(parts.at(k + 1).toUInt(nullptr, 16));
        } else if (parts.at(k) == QLatin1String("err")) {
            forged.err = parts.at(k + 1).toInt();
        }
    }
    return forged;
}

// The default of three attempts is what the "(3 attempts)" texts and times3() count on, so change
// them together.
ModuleChannel::Timing timingOf(int timeoutMs, int attempts = 3)
{
    ModuleChannel::Timing timing;
    timing.timeoutMs = timeoutMs;
    timing.attempts = attempts;
    return timing;
}

// Turns a row's text into a request. The names are compared in turn and the last return takes what
// is left, so a misspelled name goes out as a restart.
ModuleChannel::Request requestNamed(const QString &name)
{
    // Both blocks are filled before the name is looked at, so that either write finds its values
    // here. The queue test later looks for this baud of 19200 in the fake.
    ModuleConfig config;
    config.uart.emplace();
    config.uart->baud = 19200;
    config.uart->stopBits = 1;
    config.mqtt.emplace();
    if (name == QLatin1String("read uart")) {
        return BlockRequests::read(ConfigBlock::Uart);
    }
    if (name == QLatin1String("read mqtt")) {
        return BlockRequests::read(ConfigBlock::Mqtt);
    }
    if (name == QLatin1String("write uart")) {
        return BlockRequests::write(ConfigBlock::Uart, config);
    }
    if (name == QLatin1String("write mqtt")) {
        return BlockRequests::write(ConfigBlock::Mqtt, config);
    }
    if (name == QLatin1String("device information")) {
        return BlockRequests::deviceInformation();
    }
    return BlockRequests::restart();
}

// What one request came to: "done" or the failure's text.
struct Outcome
{
    // Set by both callbacks, so a wait on it ends on failure as well as on success.
    bool over = false;
    QString text;
};

// The callbacks write through the plain pointer, so the Outcome has to live until one of them has
// run. The tests therefore wait for over before they leave the scope that holds it.
void requestInto(ModuleChannel &channel, const ModuleChannel::Request &request, QObject *context,
                 Outcome *outcome)
{
    channel.request(
        request, context,
        [outcome](const QVector<DeviceResult> &) {
            outcome->over = true;
            outcome->text = QStringLiteral("done");
        },
        [outcome](const ExchangeFailure &failure) {
            outcome->over = true;
            outcome->text = failure.text();
        });
}

// The mask goes with the uid because it tells which blocks the module has; see the reader test,
// where a mask without CAN yields no CAN block.
ModuleConfig::Device deviceOf(const QString &uid)
{
    ModuleConfig::Device device;
    device.uid = uid;
    device.interfaceMask = kAllInterfaces;
    return device;
}

// The module's configuration with the UART at another baud and address.
ModuleConfig uartDocument(const QString &uid)
{
    ModuleConfig document;
    document.device = deviceOf(uid);
    UART_CONF uart;
    uart.baud = 19200;
    uart.devAddr = 9;
    // Stop bits and protocol have to equal what the fake starts with: the mismatch rows expect a
    // difference in address and baud and in nothing else.
    uart.stopBits = 1;
    uart.protocol = 1;
    document.uart = uart;
    return document;
}

// The calls of a request that is never answered: one for each attempt of the default timing.
QStringList times3(const char *call)
{
    return QStringList{call, call, call};
}

// The words are those used in the data rows. Without a default case, a compiler that warns about
// unhandled enumerators points here when an outcome is added.
QString outcomeText(ApplyReport::Outcome outcome)
{
    switch (outcome) {
    case ApplyReport::Outcome::Unchanged:
        return QStringLiteral("unchanged");
    case ApplyReport::Outcome::Verified:
        return QStringLiteral("verified");
    case ApplyReport::Outcome::Mismatch:
        return QStringLiteral("mismatch");
    case ApplyReport::Outcome::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

} // namespace

// QtTest runs the private slots in the order declared and calls a slot ending in _data first, to
// fill the rows of the test with the same name. A new test must be declared here to be run.
class TestSessionEngine : public QObject
{
    Q_OBJECT

private slots:
    void channelTakesOnlyItsOwnResults_data();
    void channelTakesOnlyItsOwnResults();
    void channelTimesOutAndRetries_data();
    void channelTimesOutAndRetries();
    void channelQueuesRequestsMadeWhileBusy();
    void serialRouterHandsEveryResultToTheLine();
    void readerReadsWhatTheModuleAnnounces();
    void applierVerifiesByReadBack_data();
    void applierVerifiesByReadBack();
    void fleetReaderGoesOnPastAVanishedModule();
    void fleetApplierGoesOnPastAVanishedModule_data();
    void fleetApplierGoesOnPastAVanishedModule();
    void pacerKeepsItsLimit_data();
    void pacerKeepsItsLimit();
};

// The results are forged right after the request goes out; the channel
// must finish on its own results only, in their order, with the commit word.
void TestSessionEngine::channelTakesOnlyItsOwnResults_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QString>("outcome");
    // How often the request went out to kModule: 1 when the first attempt settles it, 3 when every
    // attempt times out. A block write and its commit count as one.
    QTest::addColumn<int>("sent");

    // The text of a UART request that got no result it could use. Both numbers come from
    // timingOf(100) in the test.
    const QString silent = QStringLiteral("uart: no answer within 100 ms (3 attempts)");
    QTest::newRow("read answered") << "read uart" << QStringList{"R_UART_CONF_V1 own"} << "done" << 1;
    QTest::newRow("result of another block")
        << "read uart" << QStringList{"R_CAN_CONF_V1 own"} << silent << 3;
    QTest::newRow("result for another module")
        << "read uart" << QStringList{"R_UART_CONF_V1 other"} << silent << 3;
    // A write is done only after two results: the block's own and then the command result with
    // word 5a51.
    QTest::newRow("write with its commit")
        << "write uart" << QStringList{"W_UART_CONF_V1 own", "W_DEV_CMD_V1 own word 5a51"} << "done" << 1;
    QTest::newRow("write without its commit")
        << "write uart" << QStringList{"W_UART_CONF_V1 own"} << silent << 3;
    QTest::newRow("restart word is no commit")
        << "write uart" << QStringList{"W_UART_CONF_V1 own", "W_DEV_CMD_V1 own word 5aa2"} << silent << 3;
    // The forged word is 0 here, yet the error must still be taken as the commit's answer; waiting
    // for the right word would end in a time-out and two needless repeats.
    QTest::newRow("failed commit without its word fails at once")
        << "write uart" << QStringList{"W_UART_CONF_V1 own", "W_DEV_CMD_V1 own err 2"}
        << "uart: the module answered with a Modbus exception" << 1;
    // The early commit is not remembered: once the block's result arrives, the channel still waits
    // for a commit, and none follows.
    QTest::newRow("commit before the block")
        << "write uart" << QStringList{"W_DEV_CMD_V1 own word 5a51", "W_UART_CONF_V1 own"} << silent << 3;
    QTest::newRow("commit of another module")
        << "write uart" << QStringList{"W_UART_CONF_V1 own", "W_DEV_CMD_V1 other word 5a51"} << silent << 3;
    // The same command function confirms a restart and a commit, so only the word tells them
    // apart: 5aa2 here, 5a51 there.
    QTest::newRow("restart confirmed")
        << "restart" << QStringList{"W_DEV_CMD_V1 own word 5aa2"} << "done" << 1;
    QTest::newRow("commit word is no restart") << "restart" << QStringList{"W_DEV_CMD_V1 own word 5a51"}
                                               << "restart: no answer within 100 ms (3 attempts)" << 3;
    QTest::newRow("exception answer fails at once")
        << "read uart" << QStringList{"R_UART_CONF_V1 own err 2"}
        << "uart: the module answered with a Modbus exception" << 1;
    // Had the first result been taken for kModule, the request would have failed before its own
    // answer came.
    QTest::newRow("exception of another module ignored")
        << "read uart" << QStringList{"R_UART_CONF_V1 other err 2", "R_UART_CONF_V1 own"} << "done" << 1;
    QTest::newRow("wrong signature")
        << "device information" << QStringList{"R_DEV_COMM_DATA_A000_V1 own err -1"}
        << "device information: wrong signature: the device-information block does not carry \"YV\"" << 1;
}

void TestSessionEngine::channelTakesOnlyItsOwnResults()
{
    QFETCH(QString, request);
    QFETCH(QStringList, results);
    QFETCH(QString, outcome);
    QFETCH(int, sent);

    FakeDeviceFunction function;
    // With automatic answers on, the fake would answer the request itself and the rows that expect
    // silence would finish with "done".
    function.answersAutomatically = false;
    function.addModule(kModule, kAllInterfaces);
    function.addModule(kOther, kAllInterfaces);
    ResultRouter router(&function, Transport::Ethernet);
    ModuleChannel channel(&router, kModule, timingOf(100));
    // This channel makes no request. The last check shows that results forged for kOther do not
    // make it send anything either.
    ModuleChannel otherChannel(&router, kOther, timingOf(100));
    Outcome got;
    requestInto(channel, requestNamed(request), this, &got);
    // Results are forged once, during the first attempt. Later attempts get nothing, so a row left
    // incomplete fails after 3 x 100 ms, well within the wait below.
    for (const QString &text : qAsConst(results)) {
        const Forged forged = parseForged(text);
        function.forge(forged.err, forged.func, forged.uid, forged.commandWord);
    }

    QTRY_VERIFY_WITH_TIMEOUT(got.over, 2000);
    QCOMPARE(got.text, outcome);
    QCOMPARE(function.callsTo(kModule).size(), sent);
    QVERIFY(function.callsTo(kOther).isEmpty());
}

// The module answers on its own, one exchange at a time; the channel waits
// 300 ms. A time-out counts from the end of the module's last exchange, so a
// slow module is waited for as long as it keeps working through the request.
void TestSessionEngine::channelTimesOutAndRetries_data()
{
    QTest::addColumn<QString>("request");
    // The time the fake takes for one exchange; a request may need several.
    QTest::addColumn<int>("exchangeMs");
    // The number of requests the fake leaves unanswered before it starts to answer.
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("sent");

    QTest::newRow("answered at once") << "read uart" << 0 << 0 << "done" << 1;
    QTest::newRow("first attempt lost") << "read uart" << 0 << 1 << "done" << 2;
    QTest::newRow("two attempts lost") << "write uart" << 0 << 2 << "done" << 3;
    // Three lost attempts use up the limit: 3 x 300 ms, so the failure comes at about 900 ms.
    QTest::newRow("every attempt lost")
        << "read uart" << 0 << 3 << "uart: no answer within 300 ms (3 attempts)" << 3;
    // Sent at 0, 300 and 600 ms, given up at 900: the first answer would come at 1200.
    QTest::newRow("exchange slower than the time-out")
        << "read uart" << 1200 << 0 << "uart: no answer within 300 ms (3 attempts)" << 3;
    // Sent again at 300 ms; the first attempt's answer at 400 ends it.
    QTest::newRow("late answer to the first attempt") << "read uart" << 400 << 0 << "done" << 2;
    // Four exchanges of 150 ms take 600 ms, twice the time-out, yet no repeat is sent because each
    // finished exchange starts the wait anew.
    QTest::newRow("four mqtt reads one at a time") << "read mqtt" << 150 << 0 << "done" << 1;
    QTest::newRow("mqtt write and commit one at a time") << "write mqtt" << 150 << 0 << "done" << 1;
    // Two exchanges of 200 ms take 400 ms; a time-out counted from the sending would repeat the
    // write at 300.
    QTest::newRow("write and commit one at a time") << "write uart" << 200 << 0 << "done" << 1;
}

void TestSessionEngine::channelTimesOutAndRetries()
{
    QFETCH(QString, request);
    QFETCH(int, exchangeMs);
    QFETCH(int, unanswered);
    QFETCH(QString, outcome);
    QFETCH(int, sent);

    FakeDeviceFunction function;
    FakeDeviceFunction::Module &module = function.addModule(kModule, kAllInterfaces);
    module.exchangeMs = exchangeMs;
    module.unansweredRequests = unanswered;
    ResultRouter router(&function, Transport::Ethernet);
    ModuleChannel channel(&router, kModule, timingOf(300));
    Outcome got;
    requestInto(channel, requestNamed(request), this, &got);

    // The slowest rows need about 900 ms, so the limit only stops a request that never ends.
    QTRY_VERIFY_WITH_TIMEOUT(got.over, 5000);
    QCOMPARE(got.text, outcome);
    QCOMPARE(function.callsTo(kModule).size(), sent);
}

// A second request made while the first is out waits for it; before, it
// replaced the first, whose caller never heard of it.
void TestSessionEngine::channelQueuesRequestsMadeWhileBusy()
{
    FakeDeviceFunction function;
    // The exchange time keeps the write under way while the second request is made.
    function.addModule(kModule, kAllInterfaces).exchangeMs = 20;
    ResultRouter router(&function, Transport::Ethernet);
    ModuleChannel channel(&router, kModule, timingOf(200));
    Outcome first;
    Outcome second;
    requestInto(channel, requestNamed(QStringLiteral("write uart")), this, &first);
    requestInto(channel, requestNamed(QStringLiteral("read uart")), this, &second);
    // Checked before the event loop runs again: only the write may have gone out by now.
    QCOMPARE(function.callsTo(kModule), QStringList{"writeUartConf"});

    QTRY_VERIFY_WITH_TIMEOUT(first.over && second.over, 2000);
    QCOMPARE(first.text, QStringLiteral("done"));
    QCOMPARE(second.text, QStringLiteral("done"));
    // The read goes out once, after the write, which shows that waiting in the queue did not use
    // up its attempts.
    QCOMPARE(function.callsTo(kModule), (QStringList{"writeUartConf", "readUartConf"}));
    QCOMPARE(function.module(kModule).uart.baud, 19200);
}

// On a serial line the uid only labels: the line's one module takes a
// result whatever uid it carries.
void TestSessionEngine::serialRouterHandsEveryResultToTheLine()
{
    FakeDeviceFunction function;
    function.answersAutomatically = false;
    ResultRouter router(&function, Transport::Serial);
    // An empty uid stands for the module on the line, and the channel then addresses its requests
    // to the uid of all f. One attempt is enough, since the answer is forged at once.
    ModuleChannel channel(&router, QString(), timingOf(100, 1));
    QCOMPARE(channel.requestUid(), QStringLiteral("ffffffffffffffffffffffff"));
    Outcome got;
    requestInto(channel, requestNamed(QStringLiteral("read uart")), this, &got);
    // The result carries a uid that is neither empty nor the one the request used, and must be
    // accepted all the same.
    function.forge(0, VirMbFunction::R_UART_CONF_V1, kOther);
    QTRY_VERIFY_WITH_TIMEOUT(got.over, 2000);
    QCOMPARE(got.text, QStringLiteral("done"));
    QCOMPARE(function.sent.constFirst().uid, QStringLiteral("ffffffffffffffffffffffff"));
}

// A serial line's module, its uid not yet known.
void TestSessionEngine::readerReadsWhatTheModuleAnnounces()
{
    FakeDeviceFunction function;
    // The baud is set on the fake so that the check below can tell that the block's values came
    // from this module.
    function.addModule(kModule, 0x81).uart.baud = 38400; // serial and Ethernet, no CAN
    ResultRouter router(&function, Transport::Serial);
    ModuleChannel channel(&router, QString(), timingOf(200));
    ModuleReader reader(&channel);
    std::optional<ModuleConfig> read;
    connect(&reader, &ModuleReader::finished, this, [&read](const ModuleConfig &config) { read = config; });
    reader.readModule();
    QTRY_VERIFY_WITH_TIMEOUT(read.has_value(), 2000);

    const ModuleConfig config = *read;
    // The channel was given no uid, so this one can only come from the device information the
    // module answered with.
    QCOMPARE(config.device.uid, kModule);
    // The blocks follow from the interface mask: 0x81 leaves out CAN, and the calls below must
    // show no CAN read either.
    QCOMPARE(config.blocks(),
             (QVector<ConfigBlock>{ConfigBlock::Uart, ConfigBlock::Ethernet, ConfigBlock::Mqtt}));
    QCOMPARE(config.uart->baud, 38400);
    // The device information goes to every module; the blocks to the one that answered.
    QCOMPARE(function.sent.constFirst().uid, QStringLiteral("ffffffffffffffffffffffff"));
    QCOMPARE(function.callsTo(kModule), (QStringList{"readUartConf", "readEthConf", "readMqttConf"}));
}

// A UART write of another baud and address, then the read-back.
void TestSessionEngine::applierVerifiesByReadBack_data()
{
    // When false, the fake acknowledges a write but keeps its old values, which only a read-back
    // can reveal.
    QTest::addColumn<bool>("keepsWrites");
    // The number of requests answered before the module goes silent; -1 means it never does.
    QTest::addColumn<int>("requestsBeforeVanishing");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<QString>("outcome");
    // For a mismatch, the paths that differ, joined by commas; for the other outcomes the wording
    // of the block's error, which is empty when verified.
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QStringList>("calls");

    const QStringList writeAndRead{"writeUartConf", "readUartConf"};
    QTest::newRow("verified") << true << -1 << false << "verified"
                              << "" << writeAndRead;
    QTest::newRow("verified and restarted") << true << -1 << true << "verified"
                                            << "" << (writeAndRead + QStringList{"restartDev"});
    QTest::newRow("acknowledged but kept") << false << -1 << false << "mismatch"
                                           << "uart.address,uart.baud" << writeAndRead;
    // A restart was asked for, but the calls hold no restartDev: a block that did not verify holds
    // the restart back.
    QTest::newRow("mismatch is not restarted") << false << -1 << true << "mismatch"
                                               << "uart.address,uart.baud" << writeAndRead;
    // The one answered request is the write with its commit. The read-back then goes out three
    // times, and the error has to say that the write itself went through.
    QTest::newRow("gone after the write")
        << true << 1 << false << "failed"
        << "written, but the read-back failed: uart: no answer within 100 ms (3 attempts)"
        << (QStringList{"writeUartConf"} + times3("readUartConf"));
    // The write is never acknowledged, so neither a read-back nor the restart asked for follows
    // its three attempts.
    QTest::newRow("gone before the write")
        << true << 0 << true << "failed"
        << "uart: no answer within 100 ms (3 attempts)" << times3("writeUartConf");
}

void TestSessionEngine::applierVerifiesByReadBack()
{
    QFETCH(bool, keepsWrites);
    QFETCH(int, requestsBeforeVanishing);
    QFETCH(bool, restart);
    QFETCH(QString, outcome);
    QFETCH(QString, detail);
    QFETCH(QStringList, calls);

    FakeDeviceFunction function;
    FakeDeviceFunction::Module &module = function.addModule(kModule, kAllInterfaces);
    module.keepsWrites = keepsWrites;
    module.requestsBeforeVanishing = requestsBeforeVanishing;
    ModuleConfig current;
    current.device = deviceOf(kModule);
    // Taken from the fake itself, so the plan is made against what the module really holds.
    current.uart = module.uart;
    const RestorePlan plan = RestorePlan::make(uartDocument(kModule), current);
    // A guard for the rows: another changed block would add calls and a second block report, and
    // the comparisons below would fail for the wrong reason.
    QCOMPARE(plan.changedBlocks, QVector<ConfigBlock>{ConfigBlock::Uart});

    ResultRouter router(&function, Transport::Ethernet);
    ModuleChannel channel(&router, kModule, timingOf(100));
    ModuleApplier applier(&channel);
    std::optional<ApplyReport> finished;
    connect(&applier, &ModuleApplier::finished, this,
            [&finished](const ApplyReport &report) { finished = report; });
    applier.apply(plan, restart ? ModuleApplier::Restart::Yes : ModuleApplier::Restart::No);
    QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 5000);

    const ApplyReport report = *finished;
    QCOMPARE(report.blocks.size(), 1);
    QCOMPARE(outcomeText(report.blocks.constFirst().outcome), outcome);
    // A mismatch is compared by path instead of by wording, which ties the test to the fields and
    // their order: address before baud.
    if (outcome == QLatin1String("mismatch")) {
        QStringList paths;
        for (const ConfigDiff::Difference &difference : report.blocks.constFirst().mismatches) {
            paths << difference.path();
        }
        QCOMPARE(paths.join(QLatin1Char(',')), detail);
    } else {
        QCOMPARE(FactWording::blockError(report.blocks.constFirst()), detail);
    }
    QCOMPARE(function.callsTo(kModule), calls);
    // Read from the expected calls, which the line above has just shown to be the real ones.
    const bool restarted = calls.contains(QStringLiteral("restartDev"));
    // Asked for and sent is Done, asked for but held back is Skipped, and not asked for is
    // NotAsked whatever the blocks came to.
    QCOMPARE(report.restart,
             restart ? (restarted ? ApplyReport::RestartOutcome::Done : ApplyReport::RestartOutcome::Skipped)
                     : ApplyReport::RestartOutcome::NotAsked);
}

// kOther answers two requests and goes silent on the third, its Ethernet block. It must be
// reported once as failed, and its place must pass to kThird.
void TestSessionEngine::fleetReaderGoesOnPastAVanishedModule()
{
    FakeDeviceFunction function;
    function.addModule(kModule, kAllInterfaces);
    function.addModule(kOther, kAllInterfaces).requestsBeforeVanishing = 2; // after UART and CAN
    function.addModule(kThird, kAllInterfaces);
    ResultRouter router(&function, Transport::Ethernet);
    // Two places for three modules, so one has to wait until another is through or has failed.
    FleetReader reader(&router, timingOf(100), 2);
    QStringList readUids;
    QStringList failures;
    connect(&reader, &FleetReader::moduleRead, this,
            [&readUids](const ModuleConfig &config) { readUids << config.device.uid; });
    connect(&reader, &FleetReader::moduleFailed, this,
            [&failures](const ModuleConfig::Device &device, const ExchangeFailure &failure) {
                failures << device.uid + QStringLiteral(" ") + failure.text();
            });
    QSignalSpy finished(&reader, &FleetReader::finished);
    reader.read({deviceOf(kModule), deviceOf(kOther), deviceOf(kThird)},
                {ConfigBlock::Uart, ConfigBlock::Can, ConfigBlock::Ethernet});
    // The spy counts only signals that come during the wait, so finished has to be emitted from
    // the event loop and not from within read().
    QVERIFY(finished.wait(5000));

    // Two modules are read side by side, so the order in which they finish is not part of the
    // test.
    readUids.sort();
    QCOMPARE(readUids, (QStringList{kModule, kThird}));
    QCOMPARE(failures, QStringList{kOther + QStringLiteral(" eth: no answer within 100 ms (3 attempts)")});
    // A full set of calls, each made once: the time-outs of kOther cost the module after it
    // nothing.
    QCOMPARE(function.callsTo(kThird), (QStringList{"readUartConf", "readCanConf", "readEthConf"}));
}

// Three modules, two at a time; the middle one goes silent after the
// requests given. The others are written and verified all the same.
void TestSessionEngine::fleetApplierGoesOnPastAVanishedModule_data()
{
    QTest::addColumn<int>("requestsBeforeVanishing");
    // "unread" when the first read fails and no plan can be made; "applied: failed" when the
    // module was read and its write or read-back failed.
    QTest::addColumn<QString>("vanished");
    QTest::addColumn<QStringList>("vanishedCalls");

    QTest::newRow("before its read") << 0 << "unread" << times3("readUartConf");
    // The one answered request is the read the plan is made from; the write then runs out of
    // attempts.
    QTest::newRow("between read and write")
        << 1 << "applied: failed" << (QStringList{"readUartConf"} + times3("writeUartConf"));
    // The read and the write are answered, so it is the second readUartConf, the read-back, that
    // is tried three times.
    QTest::newRow("between write and read-back")
        << 2 << "applied: failed" << (QStringList{"readUartConf", "writeUartConf"} + times3("readUartConf"));
}

void TestSessionEngine::fleetApplierGoesOnPastAVanishedModule()
{
    QFETCH(int, requestsBeforeVanishing);
    QFETCH(QString, vanished);
    QFETCH(QStringList, vanishedCalls);

    FakeDeviceFunction function;
    function.addModule(kModule, kAllInterfaces);
    function.addModule(kOther, kAllInterfaces).requestsBeforeVanishing = requestsBeforeVanishing;
    function.addModule(kThird, kAllInterfaces);
    ResultRouter router(&function, Transport::Ethernet);
    FleetApplier applier(&router, timingOf(100), 2);
    // Both signals write into one table keyed by uid, so a module has a single entry whichever way
    // it ended.
    QHash<QString, QString> outcomes;
    connect(&applier, &FleetApplier::moduleApplied, this,
            [&outcomes](const ModuleConfig &before, const RestorePlan &, const ApplyReport &report) {
                // constFirst() needs a report with at least one block; each job here changes the
                // UART, so there is one.
                outcomes.insert(before.device.uid, QStringLiteral("applied: ") +
                                                       outcomeText(report.blocks.constFirst().outcome));
            });
    connect(&applier, &FleetApplier::moduleUnread, this,
            [&outcomes](const ModuleConfig::Device &device, const ExchangeFailure &) {
                outcomes.insert(device.uid, QStringLiteral("unread"));
            });
    QSignalSpy finished(&applier, &FleetApplier::finished);
    QVector<FleetApplier::Job> jobs;
    for (const QString &uid : {kModule, kOther, kThird}) {
        // A job pairs the module to read with the document it should end up with; the applier
        // reads the module first and makes the plan itself.
        jobs.append({deviceOf(uid), uartDocument(uid)});
    }
    applier.apply(jobs, ModuleApplier::Restart::No);
    QVERIFY(finished.wait(5000));

    QCOMPARE(outcomes.value(kModule), QStringLiteral("applied: verified"));
    QCOMPARE(outcomes.value(kThird), QStringLiteral("applied: verified"));
    QCOMPARE(outcomes.value(kOther), vanished);
    QCOMPARE(function.callsTo(kOther), vanishedCalls);
    // One read to make the plan, the write, and one read to verify it.
    QCOMPARE(function.callsTo(kThird), (QStringList{"readUartConf", "writeUartConf", "readUartConf"}));
    // Address 9 comes from uartDocument(), so the fake really stored the write.
    QCOMPARE(function.module(kThird).uart.devAddr, 9u);
}

void TestSessionEngine::pacerKeepsItsLimit_data()
{
    QTest::addColumn<int>("modules");
    QTest::addColumn<int>("parallel");
    QTest::addColumn<int>("stopAfter"); // modules finished before stop(); -1 never
    // The modules expected to start in all. It is below the number of modules only in the row that
    // stops.
    QTest::addColumn<int>("started");

    QTest::newRow("none") << 0 << 4 << -1 << 0;
    QTest::newRow("fewer than the limit") << 3 << 4 << -1 << 3;
    QTest::newRow("more than the limit") << 10 << 4 << -1 << 10;
    QTest::newRow("one at a time") << 5 << 1 << -1 << 5;
    QTest::newRow("a limit of zero is one") << 3 << 0 << -1 << 3;
    // Four start at once, and the first to finish lets a fifth in. stop() is called before the
    // second is reported done, so no sixth follows: 4 + 2 - 1 = 5.
    QTest::newRow("stopped after two") << 10 << 4 << 2 << 5;
}

void TestSessionEngine::pacerKeepsItsLimit()
{
    QFETCH(int, modules);
    QFETCH(int, parallel);
    QFETCH(int, stopAfter);
    QFETCH(int, started);

    FleetPacer pacer(parallel);
    QList<int> running;
    QList<int> startOrder;
    int mostRunning = 0;
    // The loop below never returns to the event loop, so the signal has to arrive while start() or
    // moduleDone() is still running; otherwise running would be empty too early.
    connect(&pacer, &FleetPacer::startModule, this, [&](int index) {
        running.append(index);
        startOrder.append(index);
        mostRunning = qMax(mostRunning, running.size());
    });
    QSignalSpy finished(&pacer, &FleetPacer::finished);
    pacer.start(modules);
    int done = 0;
    while (!running.isEmpty()) {
        // Removed before moduleDone(), which may start the next module at once. The other way
        // round, the finished one would be counted along with its successor and go over the limit.
        running.removeFirst();
        // done is at least 1 here, so a stopAfter of -1 never matches.
        if (++done == stopAfter) {
            // stop() returns the modules that will not start. With 10 modules, a limit of 4 and
            // stopAfter 2, five have started and five are left. qMax covers a limit of zero, which
            // works as one.
            QCOMPARE(pacer.stop(), modules - (qMax(1, parallel) + stopAfter - 1));
        }
        pacer.moduleDone(new QObject());
    }
    // With no modules the loop does not run, and finished comes only once the event loop does.
    if (modules == 0) {
        QVERIFY(finished.wait(1000));
    }
    // Once in every row, also after a stop, when the running modules have been reported done.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(startOrder.size(), started);
    QVERIFY(mostRunning <= qMax(1, parallel));
    // Modules start by index from 0 without gaps or repeats, also when the pacer is stopped part
    // way.
    for (int k = 0; k < startOrder.size(); ++k) {
        QCOMPARE(startOrder.at(k), k);
    }
}

// A core application without a GUI is enough: the timers and waits need only its event loop. The
// moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSessionEngine)
#include "tst_sessionengine.moc"
