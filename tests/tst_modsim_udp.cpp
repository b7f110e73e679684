/*
 * Plays the tool's part on a UDP socket and judges modsim by its datagrams and by its journal.
 * request() wraps a PDU with a module id and a checksum, ToolSocket sends it and gathers what
 * comes back, and parseReply() takes the reply apart for comparison. The framing rests on
 * checksum(), which is tested against fixed answers before the tests that talk to modsim. In those
 * tests the socket is opened before modsim is started, and each has its own modsim. A reply can
 * arrive before its journal entry can be read, so tests wait for the tx entry before they inspect
 * the journal.
 */
#include "modsimrun.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSet>
#include <QUdpSocket>
#include <QtTest>

#include <sys/socket.h>

// modsim's Ethernet modules, checked with datagrams built here from the byte
// layout (never with the tool's own builders), in the private network: the
// modules run on segment 1, this test is the tool at 10.77.1.1.
class TestModsimUdp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void checksumOfThisTestMatchesKnownAnswers_data();
    void checksumOfThisTestMatchesKnownAnswers();
    void allOnesSearchIsAnsweredByEveryModule_data();
    void allOnesSearchIsAnsweredByEveryModule();
    void unicastReachesOnlyItsModule();
    void wrongDatagramsAreDropped_data();
    void wrongDatagramsAreDropped();
    void requestsOutsideTheBlocksGetExceptions_data();
    void requestsOutsideTheBlocksGetExceptions();
    void onlyCommittedSurvivesRestart();
    void faultsSpoilTheReplies_data();
    void faultsSpoilTheReplies();
    void noiseLeavesItAnswering();
    void aBusyModuleTakesOneRequestAtATime();
    void refusesToRunOutsideThePrivateNetwork();
};

namespace {

// An id of twelve 0xFF bytes addresses every module at once. Tests that run a single module use it
// too, which saves them from looking up its uid.
const QByteArray kAllOnes(12, '\xff');
const QByteArray kReadInfo = QByteArray::fromHex("0103a0000023"); // device 1, read 35 at 0xA000
const QByteArray kReadCan = QByteArray::fromHex("0103a2000004");  // device 1, read 4 at 0xA200

// Keeps a running sum and a mix that takes in the sum after every byte, so the order of the bytes
// counts as well as their values; both start from the length. For "abc" the sum goes 0x5A36,
// 0x5A97, 0x5AF9, 0x5B5C and the mix 0x5A30, 0x00A7, 0x5A5E, 0x0102. Together they give 0x5C5E.
// With no bytes the result is twice 0x5A33, 0xB466.
quint16 checksum(const QByteArray &bytes)
{
    quint32 sum = static_cast<quint32>(bytes.size()) + 0x5A33u;
    quint32 mix = static_cast<quint32>(bytes.size()) ^ 0x5A33u;
    for (char c : bytes) {
        // The cast matters where char is signed: without it a byte of 0xFF would count as -1 and
        // not as 255.
        sum += static_cast<quint8>(c);
        mix ^= sum;
    }
    return static_cast<quint16>(sum + mix);
}

// The sum covers what the datagram holds at the time of the call. To change a finished datagram,
// cut off its last two bytes first, as the rows of wrong datagrams do, or the old checksum becomes
// part of the data.
void appendChecksum(QByteArray *datagram)
{
    const quint16 sum = checksum(*datagram);
    datagram->append(static_cast<char>(sum >> 8)).append(static_cast<char>(sum & 0xFF));
}

// "ZT" 0x00, id (12), PDU length, PDU, checksum of all before it, high byte first.
QByteArray request(const QByteArray &uid, const QByteArray &pdu)
{
    // The zero byte is appended by itself, since a string literal is easily cut at a zero. The id
    // then lies at bytes 3 to 14, the PDU length at 15 and the PDU from 16 on. A PDU of 6 bytes
    // makes 24 in all. The length has one byte, so a PDU can have at most 255.
    QByteArray datagram = QByteArrayLiteral("ZT");
    datagram.append('\0').append(uid).append(static_cast<char>(pdu.size())).append(pdu);
    appendChecksum(&datagram);
    return datagram;
}

// Builds a write of several registers for device 1, also when there is just one value: 0x051F with
// 0x5A51 becomes 01 10 05 1f 00 01 02 5a 51. The high byte of the count is fixed at zero and the
// byte count is a single byte, so the list may hold up to 127 values.
QByteArray writePdu(int start, const QVector<quint16> &values)
{
    QByteArray pdu = QByteArray::fromHex("0110");
    pdu.append(static_cast<char>(start >> 8)).append(static_cast<char>(start & 0xFF));
    pdu.append('\0').append(static_cast<char>(values.size())).append(static_cast<char>(2 * values.size()));
    for (quint16 value : values) {
        pdu.append(static_cast<char>(value >> 8)).append(static_cast<char>(value & 0xFF));
    }
    return pdu;
}

// The parts of a reply that parseReply() accepted. The uid is 12 raw bytes, not text. A reply
// repeats the request's PDU before its own answer, which is how the tests tell to which request it
// belongs. Both PDUs begin with the device number.
struct Reply
{
    QByteArray uid;
    QByteArray requestPdu;
    QByteArray responsePdu;
};

// Splits a reply datagram; false if it is not one: magic, lengths, checksum.
bool parseReply(const QByteArray &datagram, Reply *reply)
{
    // The shortest reply has 3 bytes of magic, 12 of id, two length bytes and 2 of checksum, 19 in
    // all. The magic is given with its length because it ends in a zero byte, where a plain string
    // would stop.
    if (datagram.size() < 19 || !datagram.startsWith(QByteArray("YV\0", 3))) {
        return false;
    }
    const QByteArray body = datagram.left(datagram.size() - 2);
    const quint16 carried = static_cast<quint16>(static_cast<quint8>(datagram.at(datagram.size() - 2)) << 8 |
                                                 static_cast<quint8>(datagram.at(datagram.size() - 1)));
    if (checksum(body) != carried) {
        return false;
    }
    const int requestLength = static_cast<quint8>(body.at(15));
    // The place of the second length byte depends on the first, so this has to be known to lie
    // inside the body before it is read. Otherwise a large first length would make at() read past
    // the end.
    if (16 + requestLength >= body.size()) {
        return false;
    }
    const int responseLength = static_cast<quint8>(body.at(16 + requestLength));
    // The parts have to fill the body exactly; bytes left over are refused as well. For a read of
    // 4 registers the request has 6 bytes and the response 11, so the body has 17 + 6 + 11 = 34
    // and the datagram 36.
    if (17 + requestLength + responseLength != body.size()) {
        return false;
    }
    reply->uid = body.mid(3, 12);
    reply->requestPdu = body.mid(16, requestLength);
    reply->responsePdu = body.mid(17 + requestLength, responseLength);
    return true;
}

// Skips device, function and byte count and joins the rest in pairs, high byte first. The function
// is not checked: an exception response has just 3 bytes and gives an empty list, as does an empty
// array, so comparing with expected values fails cleanly.
QVector<quint16> registersOf(const QByteArray &readResponse)
{
    QVector<quint16> values;
    for (int k = 3; k + 1 < readResponse.size(); k += 2) {
        values.append(static_cast<quint16>(static_cast<quint8>(readResponse.at(k)) << 8 |
                                           static_cast<quint8>(readResponse.at(k + 1))));
    }
    return values;
}

// The tool's end: port 52445 on the first tool address, sending to segment 1.
class ToolSocket
{
public:
    // Has to succeed before send() and receive() are used, and false means the address or port
    // could not be taken. The address can be set from the environment; the port is fixed.
    bool open()
    {
        const QString address = qEnvironmentVariable("CONFDEV_TOOL_ADDR", QStringLiteral("10.77.1.1"));
        if (!socket.bind(QHostAddress(address), 52445)) {
            return false;
        }
        // A thousand replies must fit while the test is busy: above rmem_max, which
        // the namespace's root may do.
        const int size = 4 * 1024 * 1024;
        // The socket has a descriptor only after bind(), so the buffer is set here. If the kernel
        // refuses the forced size, the ordinary option asks for the same size, which the system
        // may cap.
        if (::setsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &size,
                         sizeof size) != 0) {
            socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, size);
        }
        return true;
    }
    // Without an address the datagram is broadcast to the segment, and the id inside it decides
    // which module answers.
    void send(const QByteArray &datagram, const QString &to = QStringLiteral("10.77.1.255"))
    {
        socket.writeDatagram(datagram, QHostAddress(to), 52685);
    }
    // Datagrams until `count` have arrived or the line stays quiet for quietMs;
    // arrivalsMs, when given, receives when each came by clock.
    QList<QByteArray> receive(int count, int quietMs = 1000, const QElapsedTimer *clock = nullptr,
                              QList<qint64> *arrivalsMs = nullptr)
    {
        // May return fewer datagrams than asked for, after a quiet spell, and also more, because
        // the inner loop empties the socket once it has started. Tests that must show that nothing
        // extra came therefore ask for one more than they expect, and pay for it with one wait of
        // quietMs.
        QList<QByteArray> received;
        while (received.size() < count) {
            // Datagrams that are already waiting are looked for first, so that time is spent on
            // waiting only when the socket is empty. The quiet time starts again with each round.
            if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(quietMs)) {
                break;
            }
            while (socket.hasPendingDatagrams()) {
                received.append(socket.receiveDatagram().data());
                // Taken when the datagram is read from the socket, so a time can be later than the
                // true arrival but not earlier.
                if (clock && arrivalsMs) {
                    arrivalsMs->append(clock->elapsed());
                }
            }
        }
        return received;
    }

private:
    QUdpSocket socket;
};

// A missing key reads as an empty string and so does not match the values used here. That lets one
// predicate run over entries of different kinds.
bool isLine(const QJsonObject &line, const char *key, const char *value)
{
    return line.value(QLatin1String(key)).toString() == QLatin1String(value);
}

// The listing gives the uid as hexadecimal text; the datagrams and Reply::uid hold raw bytes.
QByteArray uidOf(const QJsonObject &module)
{
    return QByteArray::fromHex(module.value(QStringLiteral("uid")).toString().toLatin1());
}

} // namespace

void TestModsimUdp::initTestCase()
{
    // Placed in initTestCase() so that it comes before any test opens a socket or sends a
    // broadcast.
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    QVERIFY(QFileInfo::exists(TestSupport::builtProgram(QStringLiteral("modsim"))));
}

void TestModsimUdp::checksumOfThisTestMatchesKnownAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("sum");
    QTest::newRow("no bytes") << QByteArray() << 0xB466;
    QTest::newRow("abc") << QByteArray("abc") << 0x5C5E;
    // The full search datagram without its last two bytes. Its sum, 0xC1F9, is what the literal in
    // the search test ends with.
    QTest::newRow("search datagram") << QByteArray::fromHex("5a5400ffffffffffffffffffffffff060103a0000023")
                                     << 0xC1F9;
}

void TestModsimUdp::checksumOfThisTestMatchesKnownAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, sum);
    QCOMPARE(static_cast<int>(checksum(bytes)), sum);
}

void TestModsimUdp::allOnesSearchIsAnsweredByEveryModule_data()
{
    QTest::addColumn<int>("modules");
    QTest::newRow("one module") << 1;
    QTest::newRow("two modules") << 2;
    QTest::newRow("a thousand modules") << 1000;
}

// Sends one broadcast search and expects a reply from each listed module, with up to a thousand of
// them answering together. The uids are collected in sets because the replies may come in any
// order.
void TestModsimUdp::allOnesSearchIsAnsweredByEveryModule()
{
    QFETCH(int, modules);
    const QStringList identity{QStringLiteral("--modules"), QString::number(modules),
                               QStringLiteral("--seed"), QStringLiteral("3")};
    QSet<QByteArray> expected;
    for (const QJsonObject &module : ModsimRun::listModules(identity)) {
        expected.insert(uidOf(module));
    }
    // The set drops duplicates, so this also proves that the listed modules have different uids.
    // If two shared one, the comparison of the sets further down would mean less.
    QCOMPARE(expected.size(), modules);
    ToolSocket tool;
    QVERIFY(tool.open());
    ModsimRun modsim;
    QVERIFY2(modsim.start(QStringList{QStringLiteral("--udp")} + identity, 1), qPrintable(modsim.output()));

    const QByteArray search = QByteArray::fromHex("5a5400ffffffffffffffffffffffff060103a0000023c1f9");
    // Compares the builder with a literal datagram, so that a mistake made in both request() and
    // parseReply() would not go unnoticed.
    QCOMPARE(request(kAllOnes, kReadInfo), search);
    QElapsedTimer clock;
    clock.start();
    tool.send(search);
    const QList<QByteArray> replies = tool.receive(modules, 3000);
    const qint64 elapsed = clock.elapsed();
    qInfo("%d modules answered one all-ones search in %lld ms", replies.size(), elapsed);

    QSet<QByteArray> answered;
    for (const QByteArray &datagram : replies) {
        Reply reply;
        QVERIFY(parseReply(datagram, &reply));
        QCOMPARE(reply.requestPdu, kReadInfo);
        // Device 1, function 3 and 0x46, which is 70 bytes or 35 registers of two bytes.
        QCOMPARE(reply.responsePdu.left(3), QByteArray::fromHex("010346"));
        const QVector<quint16> info = registersOf(reply.responsePdu);
        QCOMPARE(info.size(), 35);
        QCOMPARE(info.at(1), quint16(0x5956));
        QCOMPARE(info.at(10), quint16(1));
        QByteArray uid;
        // The uid appears twice in a reply, in the frame and in registers 26 to 31. Both have to
        // agree, or one module would be answering with another's information.
        for (int k = 26; k < 32; ++k) {
            uid.append(static_cast<char>(info.at(k) >> 8)).append(static_cast<char>(info.at(k) & 0xFF));
        }
        QCOMPARE(uid, reply.uid);
        answered.insert(reply.uid);
    }
    // Equal sets mean that no listed module was silent and that no unknown one spoke.
    QCOMPARE(answered, expected);
    // The predicate ignores the entry it is given and counts the tx entries anew each time,
    // because the wait is for the last of many entries and not for one with particular contents.
    QVERIFY(modsim.waitForJournal([&](const QJsonObject &) {
        return modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("tx")).size() == modules;
    }));
    const QList<QJsonObject> received = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("rx"));
    // One broadcast leaves an rx entry for every module, so there are as many entries as modules
    // although one datagram was sent.
    QCOMPARE(received.size(), modules);
    QCOMPARE(received.first().value(QStringLiteral("raw")).toString(), QString::fromLatin1(search.toHex()));
}

void TestModsimUdp::unicastReachesOnlyItsModule()
{
    const QStringList identity{QStringLiteral("--modules"), QStringLiteral("2"), QStringLiteral("--seed"),
                               QStringLiteral("4")};
    const QList<QJsonObject> listed = ModsimRun::listModules(identity);
    QCOMPARE(listed.size(), 2);
    ToolSocket tool;
    QVERIFY(tool.open());
    ModsimRun modsim;
    QVERIFY(modsim.start(QStringList{QStringLiteral("--udp")} + identity, 1));
    const QByteArray second = uidOf(listed.at(1));
    // Unicast to the segment's address as well as broadcast: both reach the module.
    tool.send(request(second, kReadCan),
              qEnvironmentVariable("CONFDEV_SEGMENT_ADDR", QStringLiteral("10.77.1.2")));
    tool.send(request(second, kReadCan));
    // Asks for three where two are due, so that an answer from the other module would be seen. The
    // call returns after 500 ms without traffic.
    const QList<QByteArray> replies = tool.receive(3, 500);
    QCOMPARE(replies.size(), 2);
    for (const QByteArray &datagram : replies) {
        Reply reply;
        QVERIFY(parseReply(datagram, &reply));
        QCOMPARE(reply.uid, second);
        // Device 1, function 3, 8 bytes, and the registers 1, 1, 1 and 250, which are the values
        // the block has before anything is written.
        QCOMPARE(reply.responsePdu, QByteArray::fromHex("01030800010001000100fa"));
    }
    // Goes through the whole journal: the first module must not even have noted the two requests.
    for (const QJsonObject &line : modsim.journal()) {
        QCOMPARE(line.value(QStringLiteral("uid")).toString(),
                 listed.at(1).value(QStringLiteral("uid")).toString());
    }
}

void TestModsimUdp::wrongDatagramsAreDropped_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("reason");
    const QByteArray good = request(kAllOnes, kReadCan);
    // The changed datagrams are cut before the checksum, altered and given a new one. Each is then
    // wrong in one respect, and the reason in the journal has to name that and not the checksum.
    QByteArray otherMagic = good.left(good.size() - 2);
    otherMagic[1] = 'U';
    appendChecksum(&otherMagic);
    QByteArray replyMagic = good.left(good.size() - 2);
    replyMagic.replace(0, 2, "YV");
    appendChecksum(&replyMagic);
    QByteArray lengthTooLarge = good.left(good.size() - 2);
    // Byte 15 is the PDU length and the PDU has 6 bytes, so 7 claims one byte too many and 5,
    // further down, one too few.
    lengthTooLarge[15] = 7;
    appendChecksum(&lengthTooLarge);
    QByteArray lengthTooSmall = good.left(good.size() - 2);
    lengthTooSmall[15] = 5;
    appendChecksum(&lengthTooSmall);
    QByteArray checksumOff = good;
    // Adds one to the last byte alone. Even if it wraps from 0xFF to 0 it differs from the right
    // one, so this row always has a wrong checksum.
    checksumOff[checksumOff.size() - 1] = static_cast<char>(checksumOff.at(checksumOff.size() - 1) + 1);

    QTest::newRow("empty") << QByteArray() << "magic";
    QTest::newRow("other magic") << otherMagic << "magic";
    QTest::newRow("reply magic") << replyMagic << "magic";
    // Fifteen bytes are the magic and the id, with no length byte after them.
    QTest::newRow("header only") << good.left(15) << "length";
    QTest::newRow("length byte too large") << lengthTooLarge << "length";
    QTest::newRow("length byte too small") << lengthTooSmall << "length";
    // The frame itself is correct here, but its PDU holds a device number and nothing else.
    QTest::newRow("no function code") << request(kAllOnes, QByteArray::fromHex("01")) << "length";
    QTest::newRow("checksum off by one") << checksumOff << "checksum";
    QTest::newRow("unknown uid") << request(QByteArray::fromHex("000000000000000000000001"), kReadCan)
                                 << "uid";
}

void TestModsimUdp::wrongDatagramsAreDropped()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, reason);
    ToolSocket tool;
    QVERIFY(tool.open());
    ModsimRun modsim;
    QVERIFY(modsim.start({QStringLiteral("--udp"), QStringLiteral("--seed"), QStringLiteral("5")}, 1));
    // The wrong datagram is followed at once by a good one. The single reply then shows two
    // things: that the first got no answer and that it did not stop the module from serving the
    // next. The two ask for different blocks, so the repeated PDU tells which one was answered.
    tool.send(datagram);
    const QByteArray probe = request(kAllOnes, kReadInfo);
    tool.send(probe);
    const QList<QByteArray> replies = tool.receive(2, 500);
    QCOMPARE(replies.size(), 1);
    Reply reply;
    QVERIFY(parseReply(replies.first(), &reply));
    QCOMPARE(reply.requestPdu, kReadInfo);

    // The tx entry is the last of the three, so once it is there the count below can be relied on.
    QVERIFY(modsim.waitForJournal([](const QJsonObject &l) { return isLine(l, "dir", "tx"); }));
    const QList<QJsonObject> journal = modsim.journal();
    QCOMPARE(journal.size(), 3); // the drop, then the probe's rx and tx
    QVERIFY(isLine(journal.at(0), "event", "dropped"));
    QCOMPARE(journal.at(0).value(QStringLiteral("reason")).toString(), reason);
    QCOMPARE(journal.at(0).value(QStringLiteral("raw")).toString(), QString::fromLatin1(datagram.toHex()));
    QCOMPARE(journal.at(1).value(QStringLiteral("raw")).toString(), QString::fromLatin1(probe.toHex()));
}

void TestModsimUdp::requestsOutsideTheBlocksGetExceptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("pdu");
    // Responses have three bytes: the device, the function with its top bit set, and the code.
    // Codes are 1 for an unknown function, 2 for an address, 3 for a value or a length, and 4 for
    // the block chosen on the command line.
    QTest::addColumn<QByteArray>("response");
    QTest::newRow("write to device information")
        << QStringList() << QByteArray::fromHex("0110a0000001020001") << QByteArray::fromHex("019002");
    QTest::newRow("read of the command register")
        << QStringList() << QByteArray::fromHex("0103051f0001") << QByteArray::fromHex("018302");
    // 0x0B is 11 registers from 0x0515, one more than the block has.
    QTest::newRow("read across two blocks")
        << QStringList() << QByteArray::fromHex("01030515000b") << QByteArray::fromHex("018302");
    QTest::newRow("read of no registers")
        << QStringList() << QByteArray::fromHex("0103a2000000") << QByteArray::fromHex("018303");
    // A count of 1 calls for 2 data bytes. The PDU says 3 and really carries 3, so its own length
    // is consistent and just the rule of two bytes per register is broken.
    QTest::newRow("byte count not twice the count")
        << QStringList() << QByteArray::fromHex("0110a200000103000100") << QByteArray::fromHex("019003");
    QTest::newRow("unknown function")
        << QStringList() << QByteArray::fromHex("0104a2000001") << QByteArray::fromHex("018401");
    QTest::newRow("unknown command word")
        << QStringList() << QByteArray::fromHex("0110051f0001021234") << QByteArray::fromHex("019003");
    QTest::newRow("exception on a chosen block")
        << QStringList{QStringLiteral("--exception-block"), QStringLiteral("A200")} << kReadCan
        << QByteArray::fromHex("018304");
}

void TestModsimUdp::requestsOutsideTheBlocksGetExceptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, pdu);
    QFETCH(QByteArray, response);
    ToolSocket tool;
    QVERIFY(tool.open());
    ModsimRun modsim;
    QVERIFY(modsim.start(QStringList{QStringLiteral("--udp")} + arguments, 1));
    tool.send(request(kAllOnes, pdu));
    const QList<QByteArray> replies = tool.receive(1);
    QCOMPARE(replies.size(), 1);
    Reply reply;
    QVERIFY(parseReply(replies.first(), &reply));
    QCOMPARE(reply.requestPdu, pdu);
    QCOMPARE(reply.responsePdu, response);
    QVERIFY(modsim.waitForJournal([](const QJsonObject &l) { return isLine(l, "dir", "tx"); }));
    const QJsonObject sent = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("tx")).first();
    // Byte 2 of the response is the exception code, so the journal is held against the same row as
    // the datagram.
    QCOMPARE(sent.value(QStringLiteral("exception")).toInt(), static_cast<int>(response.at(2)));
    QCOMPARE(sent.value(QStringLiteral("raw")).toString(), QString::fromLatin1(replies.first().toHex()));
}

void TestModsimUdp::onlyCommittedSurvivesRestart()
{
    ToolSocket tool;
    QVERIFY(tool.open());
    ModsimRun modsim;
    QVERIFY(
        modsim.start({QStringLiteral("--udp"), QStringLiteral("--restart-ms"), QStringLiteral("2000")}, 1));
    // Sends to every module and takes one reply, which is enough because a single module runs. An
    // empty array stands for no reply, or for one that does not parse, and matches none of the
    // expected responses.
    auto exchange = [&](const QByteArray &pdu) {
        tool.send(request(kAllOnes, pdu));
        const QList<QByteArray> replies = tool.receive(1);
        Reply reply;
        return replies.size() == 1 && parseReply(replies.first(), &reply) ? reply.responsePdu : QByteArray();
    };
    const QVector<quint16> committed{1, 1, 7, 500};
    // The answer to a write repeats the device, function, start and count: 4 registers at 0xA200.
    QCOMPARE(exchange(writePdu(0xA200, committed)), QByteArray::fromHex("0110a2000004"));
    QCOMPARE(registersOf(exchange(kReadCan)), committed);
    QCOMPARE(exchange(writePdu(0x051F, {0x5A51})), QByteArray::fromHex("0110051f0001"));
    QCOMPARE(exchange(writePdu(0xA200, {1, 1, 9, 1000})), QByteArray::fromHex("0110a2000004"));
    QCOMPARE(registersOf(exchange(kReadCan)), (QVector<quint16>{1, 1, 9, 1000}));
    QCOMPARE(exchange(writePdu(0x051F, {0x5AA2})), QByteArray::fromHex("0110051f0001"));
    tool.send(request(kAllOnes, kReadCan)); // lands in the silent time
    QVERIFY(modsim.waitForJournal([](const QJsonObject &l) { return isLine(l, "event", "restarted"); }));
    // The read sent during the restart must not be answered afterwards. The short wait catches
    // such a late reply, which would otherwise be taken for the answer to the next request.
    QCOMPARE(tool.receive(1, 50).size(), 0);
    QCOMPARE(registersOf(exchange(kReadCan)), committed);

    const QList<QJsonObject> received = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("rx"));
    // Two writes, two reads, the commit, the restart and the last read make seven. The request
    // sent in the silent time would be the eighth and must not be noted.
    QCOMPARE(received.size(), 7);
    QCOMPARE(received.at(0).value(QStringLiteral("values")).toArray(), (QJsonArray{1, 1, 7, 500}));
    QCOMPARE(modsim.journalWhere(QStringLiteral("event"), QStringLiteral("commit")).size(), 1);
    QCOMPARE(modsim.journalWhere(QStringLiteral("event"), QStringLiteral("restart")).size(), 1);
}

void TestModsimUdp::faultsSpoilTheReplies_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("datagrams");   // what arrives for one request
    QTest::addColumn<bool>("checksumOk"); // of the last one
    QTest::addColumn<int>("minimumDelayMs");
    QTest::newRow("wrong checksum") << QStringList{QStringLiteral("--wrong-checksum")} << 1 << false << 0;
    // On this transport the garbage is a datagram of its own, sent ahead of the proper reply,
    // hence two datagrams and a good checksum on the last.
    QTest::newRow("garbage before the reply")
        << QStringList{QStringLiteral("--garbage"), QStringLiteral("4")} << 2 << true << 0;
    QTest::newRow("late answer") << QStringList{QStringLiteral("--delay-ms"), QStringLiteral("150")} << 1
                                 << true << 150;
    QTest::newRow("silent") << QStringList{QStringLiteral("--silent")} << 0 << false << 0;
    QTest::newRow("every request dropped")
        << QStringList{QStringLiteral("--drop-share"), QStringLiteral("1")} << 0 << false << 0;
}

void TestModsimUdp::faultsSpoilTheReplies()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, datagrams);
    QFETCH(bool, checksumOk);
    QFETCH(int, minimumDelayMs);
    ToolSocket tool;
    QVERIFY(tool.open());
    ModsimRun modsim;
    QVERIFY(modsim.start(QStringList{QStringLiteral("--udp")} + arguments, 1));
    tool.send(request(kAllOnes, kReadCan));
    // Asks for one more than the row expects, so that a surplus datagram is counted. The 500 ms of
    // quiet have to stay above the longest delay, 150 ms.
    const QList<QByteArray> replies = tool.receive(datagrams + 1, 500);
    QCOMPARE(replies.size(), datagrams);
    // Without a reply there is nothing to parse, and the columns for checksum and delay do not
    // apply. The journal has to show the request as dropped on purpose, with the reason "fault",
    // and not as received.
    if (datagrams == 0) {
        QVERIFY(modsim.waitForJournal([](const QJsonObject &l) { return isLine(l, "event", "dropped"); }));
        QCOMPARE(modsim.journalWhere(QStringLiteral("event"), QStringLiteral("dropped"))
                     .first()
                     .value(QStringLiteral("reason"))
                     .toString(),
                 QStringLiteral("fault"));
        QCOMPARE(modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("rx")).size(), 0);
        return;
    }
    Reply reply;
    QCOMPARE(parseReply(replies.last(), &reply), checksumOk);
    // With two datagrams the first must not look like a reply; with one datagram it is the reply,
    // and the condition is met by the count.
    QVERIFY(!replies.first().startsWith("YV") || datagrams == 1);
    QVERIFY(modsim.waitForJournal([](const QJsonObject &l) { return isLine(l, "dir", "tx"); }));
    const QJsonObject rx = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("rx")).first();
    const QJsonObject tx = modsim.journalWhere(QStringLiteral("dir"), QStringLiteral("tx")).first();
    // Compared with the last datagram alone, so a spoiled checksum is journaled as it was sent,
    // while garbage sent ahead is not part of the tx entry.
    QCOMPARE(tx.value(QStringLiteral("raw")).toString(), QString::fromLatin1(replies.last().toHex()));
    const QDateTime rxTime =
        QDateTime::fromString(rx.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    const QDateTime txTime =
        QDateTime::fromString(tx.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    QVERIFY(rxTime.msecsTo(txTime) >= minimumDelayMs);
}

void TestModsimUdp::noiseLeavesItAnswering()
{
    ToolSocket tool;
    QVERIFY(tool.open());
    ModsimRun modsim;
    QVERIFY(modsim.start({QStringLiteral("--udp")}, 1));
    QRandomGenerator random(52685);
    auto randomBytes = [&](int count) {
        QByteArray bytes(count, Qt::Uninitialized);
        for (char &c : bytes) {
            c = static_cast<char>(random.bounded(256));
        }
        return bytes;
    };
    for (int k = 0; k < 300; ++k) {
        // From 0 to 599 bytes, so empty datagrams are among them.
        tool.send(randomBytes(static_cast<int>(random.bounded(0, 600))));
        // Well-formed around a random PDU: the module must answer or refuse it, never misread it.
        const QByteArray pdu = QByteArray(1, '\x01') + randomBytes(static_cast<int>(random.bounded(1, 250)));
        tool.send(request(kAllOnes, pdu));
    }
    tool.receive(1000, 300); // whatever the random PDUs earned
    tool.send(request(kAllOnes, kReadInfo));
    // On a loaded machine answers to the random PDUs may still follow the
    // quiet spell above; every reply must parse, and one answers the read.
    bool readAnswered = false;
    // The limit on the rounds ends the loop even if other replies keep coming. Complete silence
    // for 10 seconds ends it sooner, through the check for an empty list.
    for (int k = 0; k < 1000 && !readAnswered; ++k) {
        const QList<QByteArray> replies = tool.receive(1, 10000);
        QVERIFY(!replies.isEmpty());
        for (const QByteArray &datagram : replies) {
            Reply reply;
            QVERIFY(parseReply(datagram, &reply));
            // Keeps an earlier success, since one call of receive() can return several datagrams
            // and the wanted one need not be the last.
            readAnswered = readAnswered || reply.requestPdu == kReadInfo;
        }
    }
    QVERIFY(readAnswered);
    QVERIFY(modsim.isRunning());
}

// Three requests to one module and one to the other, all at once: the
// first module answers them one after the other, the second meanwhile.
void TestModsimUdp::aBusyModuleTakesOneRequestAtATime()
{
    const int busyMs = 150;
    const QStringList identity{QStringLiteral("--modules"), QStringLiteral("2"), QStringLiteral("--seed"),
                               QStringLiteral("4")};
    const QList<QJsonObject> listed = ModsimRun::listModules(identity);
    ToolSocket tool;
    QVERIFY(tool.open());
    ModsimRun modsim;
    QVERIFY(modsim.start(
        QStringList{QStringLiteral("--udp"), QStringLiteral("--busy-ms"), QString::number(busyMs)} + identity,
        1));
    const QByteArray first = uidOf(listed.at(0));
    const QByteArray second = uidOf(listed.at(1));
    QElapsedTimer clock;
    clock.start();
    tool.send(request(first, kReadCan));
    // The middle request reads another block, so the order of the answers can be seen from the PDU
    // that each reply repeats.
    tool.send(request(first, kReadInfo));
    tool.send(request(first, kReadCan));
    tool.send(request(second, kReadCan));
    QList<qint64> arrivalsMs;
    const QList<QByteArray> replies = tool.receive(5, 1000, &clock, &arrivalsMs);

    QCOMPARE(replies.size(), 4);
    // Turns every reply into a short label such as "first 0103a2000004", which also makes a
    // failure readable.
    QStringList order;
    for (const QByteArray &datagram : replies) {
        Reply reply;
        QVERIFY(parseReply(datagram, &reply));
        order << (reply.uid == first ? QStringLiteral("first ") : QStringLiteral("second ")) +
                     QString::fromLatin1(reply.requestPdu.toHex());
    }
    const QString can = QString::fromLatin1(kReadCan.toHex());
    const QString info = QString::fromLatin1(kReadInfo.toHex());
    // The second module's answer comes with the first module's first, in either order.
    QCOMPARE(order.mid(2), (QStringList{"first " + info, "first " + can}));
    // Compared as a set because the first two answers may come in either order.
    QVERIFY2(QSet<QString>(order.cbegin(), order.cbegin() + 2) ==
                 (QSet<QString>{"first " + can, "second " + can}),
             qPrintable(order.join(QLatin1String(", "))));
    // The first module's answers are due after 150, 300 and 450 ms, at positions 0 or 1, then 2,
    // then 3. Only lower limits are checked: a loaded machine can make answers later but never
    // earlier, so the test does not fail for being slow. The clock was started before the first
    // send for the same reason.
    QVERIFY2(
        arrivalsMs.at(0) >= busyMs && arrivalsMs.at(2) >= 2 * busyMs && arrivalsMs.at(3) >= 3 * busyMs,
        qPrintable(
            QStringLiteral("%1 %2 %3").arg(arrivalsMs.at(0)).arg(arrivalsMs.at(2)).arg(arrivalsMs.at(3))));
}

void TestModsimUdp::refusesToRunOutsideThePrivateNetwork()
{
    // A fresh, unnamed network namespace is not one of ours.
    QProcess modsim;
    // unshare makes the new namespace and runs modsim inside it, so the exit code and the output
    // read below are those of modsim, unless unshare itself failed.
    modsim.start(QStringLiteral("unshare"),
                 {QStringLiteral("--net"), TestSupport::builtProgram(QStringLiteral("modsim")),
                  QStringLiteral("--udp")});
    if (!modsim.waitForStarted(5000)) {
        QSKIP("unshare is not available");
    }
    QVERIFY(modsim.waitForFinished(10000));
    const QString said = QString::fromLocal8Bit(modsim.readAllStandardError());
    // A message that begins with "unshare:" comes from unshare and means that the namespace was
    // not made, for instance for lack of rights. modsim never ran then, so the test is skipped and
    // not failed.
    if (said.startsWith(QLatin1String("unshare:"))) {
        QSKIP("cannot make a network namespace here");
    }
    QCOMPARE(modsim.exitCode(), 3);
    QVERIFY2(said.contains(QLatin1String("Refusing to open the Ethernet side")), qPrintable(said));
    // The refusal goes to standard error alone.
    QVERIFY(modsim.readAllStandardOutput().isEmpty());
}

// The socket waits and the signals need no window system, so the application runs without a GUI.
QTEST_GUILESS_MAIN(TestModsimUdp)
#include "tst_modsim_udp.moc"
