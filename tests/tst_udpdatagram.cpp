// The UDP datagram codec on plain bytes: request and search datagrams as they
// must leave the machine, and what a reply decodes into, malformed ones included.
#include "comm/lib/modbus/modbusportforudpbroadcast.h"
#include "forgedreplies.h"
#include "prj/modbus/udpmbfunction.h"
#include "testconstants.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <vector>

namespace {
// "YV", 0x00 and the uid 0123456789abcdef01234567.
const char kReplyHeader[] = "5956000123456789abcdef01234567";

using ForgedReplies::withChecksum;

QByteArray reply(const QByteArray &pairsHex)
{
    return withChecksum(QByteArray::fromHex(QByteArray(kReplyHeader) + pairsHex));
}

// "0001,0002,..." as the hexadecimal of count registers 1, 2, ...
QByteArray countingWords(int count)
{
    QByteArray hex;
    for (int k = 1; k <= count; ++k) {
        hex += QByteArray::number(k, 16).rightJustified(4, '0');
    }
    return hex;
}

// The same numbers the way describe() prints them, in hex without padding, so countingList(125)
// ends in 7d and matches a decoded countingWords(125).
QString countingList(int count)
{
    QStringList items;
    for (int k = 1; k <= count; ++k) {
        items << QString::number(k, 16);
    }
    return items.join(QLatin1Char(','));
}

// A write pair of `count` registers whose echoed request is `room` values
// long, answered normally.
QByteArray writePair(int count, int room)
{
    // The echoed request takes 7 bytes before its values: address, function, start, count and byte
    // count. When room is below count the pair claims more than it holds: writePair(3, 1) has
    // length 9 and byte count 6, but two value bytes. The & 0xFF keeps a field at two digits, as
    // rightJustified() pads but doesn't shorten.
    return QByteArray::number(7 + 2 * room, 16).rightJustified(2, '0') + "0110a200" +
           QByteArray::number(count, 16).rightJustified(4, '0') +
           QByteArray::number(2 * count & 0xFF, 16).rightJustified(2, '0') + countingWords(room) +
           "060110a20000" + QByteArray::number(count & 0xFF, 16).rightJustified(2, '0');
}

// The datagram filled up to the most a UDP datagram carries with copies of
// one pair, behind the header.
QByteArray largestDatagramOf(const QByteArray &pairHex)
{
    QByteArray bytes = QByteArray::fromHex(kReplyHeader);
    const QByteArray pair = QByteArray::fromHex(pairHex);
    // 65507 is 65535 less 20 bytes of IP and 8 of UDP header, and two bytes are kept for the
    // checksum. With the 17-byte commit pair, 3852 copies fit behind the header and six zeros fill
    // the rest, so the datagram has the full size exactly.
    while (bytes.size() + pair.size() + 2 <= 65507) {
        bytes.append(pair);
    }
    bytes.append(QByteArray(65507 - 2 - bytes.size(), '\0'));
    return withChecksum(bytes);
}

QString hexList(const QVector<quint16> &values)
{
    QStringList items;
    for (quint16 value : values) {
        items << QString::number(value, 16);
    }
    return items.join(QLatin1Char(','));
}

// One line per record, so the tables can spell out what they expect.
QString describe(const MB_DATA &record)
{
    // Start and values are in hex, the rest in decimal. The last part stays empty while the
    // register type is Invalid and the record has no uid, so the expected lines also state that
    // the decoder sets neither.
    return QStringLiteral("rw%1 err%2 dev%3 start%4 count%5 values[%6] read[%7]%8")
        .arg(record.rw)
        .arg(record.err)
        .arg(record.devId)
        .arg(record.dataUnit.startAddress(), 0, 16)
        .arg(record.dataUnit.valueCount())
        .arg(hexList(record.dataUnit.values()))
        .arg(hexList(record.readValues))
        .arg(record.dataUnit.registerType() == QModbusDataUnit::Invalid && record.mcuUid.isEmpty()
                 ? QString()
                 : QStringLiteral(" (typed or with uid)"));
}

QStringList describeAll(const QVector<MB_DATA> &records)
{
    QStringList lines;
    for (const MB_DATA &record : records) {
        lines << describe(record);
    }
    return lines;
}

// The bytes in a buffer of exactly their size, so that a read past the end
// is caught by the address sanitizer instead of landing in QByteArray's slack.
struct ExactBuffer
{
    explicit ExactBuffer(const QByteArray &bytes) : storage(bytes.begin(), bytes.end()) {}
    // fromRawData() doesn't copy, so the view is valid as long as this object lives. Calls such as
    // ExactBuffer(datagram).view() inside an argument list work because the temporary lasts until
    // the full expression ends.
    QByteArray view() const
    {
        return QByteArray::fromRawData(storage.data(), static_cast<int>(storage.size()));
    }
    std::vector<char> storage;
};
} // namespace

class TestUdpDatagram : public QObject
{
    Q_OBJECT

private slots:
    void requestDatagramHasItsLayout_data();
    void requestDatagramHasItsLayout();
    void searchFrameIsTheDeviceInformationRead_data();
    void searchFrameIsTheDeviceInformationRead();
    void replyCheckRejectsForgedDatagrams_data();
    void replyCheckRejectsForgedDatagrams();
    void replyPairsDecodeIntoRecords_data();
    void replyPairsDecodeIntoRecords();
    void truncatedRepliesNeverReadPastTheEnd();
    void aDatagramYieldsBoundedRecords_data();
    void aDatagramYieldsBoundedRecords();
};

void TestUdpDatagram::requestDatagramHasItsLayout_data()
{
    // Expected layout: the magic 5a5400, the 12-byte uid, one byte with the length of the PDU, the
    // PDU, and a two-byte checksum. In the first row 06 counts the six bytes 0103a0000023, a read
    // of 0x23 = 35 registers.
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("read of the device information") << getMbOriCommDataReadHoldingReg(0xA000, 0x23, 1)
                                                    << QByteArray::fromHex("5a5400"
                                                                           "0123456789abcdef01234567"
                                                                           "06"
                                                                           "0103a0000023"
                                                                           "bd79");
    QTest::newRow("write of two registers") << getMbOriCommDataWriteHoldingReg(0xA200, 2, {0x0001, 0x000A}, 1)
                                            << QByteArray::fromHex("5a5400"
                                                                   "0123456789abcdef01234567"
                                                                   "0b"
                                                                   "0110a2000002040001000a"
                                                                   "9d39");
    QTest::newRow("commit") << getMbOriCommDataWriteHoldingReg(0x051F, 1, {0x5A51}, 1)
                            << QByteArray::fromHex("5a5400"
                                                   "0123456789abcdef01234567"
                                                   "09"
                                                   "0110051f0001025a51"
                                                   "6301");
}

void TestUdpDatagram::requestDatagramHasItsLayout()
{
    QFETCH(QByteArray, pdu);
    QFETCH(QByteArray, datagram);
    const QByteArray uid = QByteArray::fromHex("0123456789abcdef01234567");
    QCOMPARE(ModbusPortForUdpBroadcast::buildRequestDatagram(uid, pdu).toHex(), datagram.toHex());
    // 3 + 12 + 1 + 2 = 18 bytes surround the PDU; the commit's 9 bytes make a datagram of 27.
    QCOMPARE(datagram.size(), 18 + pdu.size());
}

void TestUdpDatagram::searchFrameIsTheDeviceInformationRead_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("all ones") << "FFFFFFFFFFFFFFFFFFFFFFFF"
                              << QByteArray::fromHex("5a5400"
                                                     "ffffffffffffffffffffffff"
                                                     "06"
                                                     "0103a0000023"
                                                     "c1f9");
    // The upper-case digits give the same bytes as the read request in the table above, so a
    // search for one uid is an ordinary read sent to it.
    QTest::newRow("one module") << "0123456789ABCDEF01234567"
                                << QByteArray::fromHex("5a5400"
                                                       "0123456789abcdef01234567"
                                                       "06"
                                                       "0103a0000023"
                                                       "bd79");
    // A uid must be 24 hex digits; one digit short or one wrong letter gives an empty frame
    // instead of a partly filled uid.
    QTest::newRow("23 characters") << "FFFFFFFFFFFFFFFFFFFFFFF" << QByteArray();
    QTest::newRow("letter g") << "FFFFFFFFFFFFFFFFFFFFFFFg" << QByteArray();
}

void TestUdpDatagram::searchFrameIsTheDeviceInformationRead()
{
    QFETCH(QString, uid);
    QFETCH(QByteArray, frame);
    TestSupport::MessageCapture capture;
    QCOMPARE(UdPMbFunction::buildSearchFrame(uid).toHex(), frame.toHex());
}

void TestUdpDatagram::replyCheckRejectsForgedDatagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("check");
    const QByteArray good = reply("060103a0000002"
                                  "070103041234abcd");
    QByteArray offByOne = good;
    offByOne[offByOne.size() - 1] = static_cast<char>(offByOne.at(offByOne.size() - 1) + 1);
    QByteArray requestMagic = good;
    requestMagic[0] = 'Z';
    requestMagic[1] = 'T';
    QTest::newRow("good") << good << int(ModbusPortForUdpBroadcast::ReplyAccepted);
    QTest::newRow("header only") << reply("") << int(ModbusPortForUdpBroadcast::ReplyAccepted);
    QTest::newRow("checksum off by one") << offByOne << int(ModbusPortForUdpBroadcast::ReplyWrongChecksum);
    // The old checksum is cut off and a fitting one added, so the magic is the one thing wrong and
    // the check can't stop at the checksum.
    QTest::newRow("request magic") << withChecksum(requestMagic.left(requestMagic.size() - 2))
                                   << int(ModbusPortForUdpBroadcast::ReplyWrongMagic);
    QTest::newRow("magic without its zero")
        << withChecksum(QByteArray::fromHex("595601") + QByteArray::fromHex(kReplyHeader).mid(3))
        << int(ModbusPortForUdpBroadcast::ReplyWrongMagic);
    // 14 bytes and the checksum make 16, one less than the 17 of a reply with no pairs.
    QTest::newRow("16 bytes") << withChecksum(QByteArray::fromHex(kReplyHeader).left(14))
                              << int(ModbusPortForUdpBroadcast::ReplyTooShort);
    // With the next row this fixes the order of the checks: three right magic bytes are reported
    // as too short, but an empty datagram as wrong magic, so the magic is looked at before the
    // length.
    QTest::newRow("magic alone") << QByteArray::fromHex("595600")
                                 << int(ModbusPortForUdpBroadcast::ReplyTooShort);
    QTest::newRow("empty") << QByteArray() << int(ModbusPortForUdpBroadcast::ReplyWrongMagic);
}

void TestUdpDatagram::replyCheckRejectsForgedDatagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, check);
    QCOMPARE(int(ModbusPortForUdpBroadcast::checkReply(datagram)), check);
    QString uid;
    const QVector<MB_DATA> records =
        ModbusPortForUdpBroadcast::decodeReply(ExactBuffer(datagram).view(), &uid);
    // No records come out exactly when the check refuses the datagram or when it is accepted but
    // holds nothing between header and checksum, 15 + 2 = 17 bytes.
    QCOMPARE(records.isEmpty(), check != ModbusPortForUdpBroadcast::ReplyAccepted || datagram.size() == 17);
}

void TestUdpDatagram::replyPairsDecodeIntoRecords_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("records");
    // The pair is the echoed request behind its length 06 and the answer behind its length 07. The
    // request gives start and count, the answer's byte count 04 gives the two registers 1234 and
    // abcd.
    QTest::newRow("read") << reply("060103a0000002"
                                   "070103041234abcd")
                          << QStringList{"rw1 err0 dev1 starta000 count2 values[] read[1234,abcd]"};
    // Three value bytes make one whole register; the byte left over is dropped, while the record
    // keeps the requested count of 2.
    QTest::newRow("read with an odd byte count")
        << reply("060103a0000002"
                 "060103031234ab")
        << QStringList{"rw1 err0 dev1 starta000 count2 values[] read[1234]"};
    // 0x83 is function 3 with the top bit set, the Modbus mark of an exception. A failed read
    // becomes err1 and a failed write err2, whatever the exception code: the write rows below use
    // 04 and 02.
    QTest::newRow("read exception") << reply("0601030515000a"
                                             "03018302")
                                    << QStringList{"rw1 err1 dev1 start515 count10 values[] read[]"};
    // The answer repeats start and count only, so the values come from the echoed request.
    QTest::newRow("write multiple") << reply("0b0110a2000002040001000a"
                                             "060110a2000002")
                                    << QStringList{"rw0 err0 dev1 starta200 count2 values[1,a] read[]"};
    QTest::newRow("write single") << reply("060106051f5a51"
                                           "060106051f5a51")
                                  << QStringList{"rw0 err0 dev1 start51f count1 values[5a51] read[]"};
    QTest::newRow("write multiple exception")
        << reply("090110051f0001025aa2"
                 "03019004")
        << QStringList{"rw0 err2 dev1 start51f count1 values[5aa2] read[]"};
    QTest::newRow("write single exception")
        << reply("060106051f5a51"
                 "03018602")
        << QStringList{"rw0 err2 dev1 start51f count1 values[5a51] read[]"};
    // The byte count is 5 where two registers need 4; the record is kept without error, but its
    // values are two zeros instead of the 1 and a in the echo.
    QTest::newRow("byte count not twice the count")
        << reply("0b0110a2000002050001000a"
                 "060110a2000002")
        << QStringList{"rw0 err0 dev1 starta200 count2 values[0,0] read[]"};
    QTest::newRow("two pairs in order")
        << reply("060103a0000002"
                 "070103041234abcd"
                 "090110051f0001025a51"
                 "060110051f0001")
        << QStringList{"rw1 err0 dev1 starta000 count2 values[] read[1234,abcd]",
                       "rw0 err0 dev1 start51f count1 values[5a51] read[]"};
    QTest::newRow("device address kept") << reply("06f70303050001"
                                                  "05f703020007")
                                         << QStringList{"rw1 err0 dev247 start305 count1 values[] read[7]"};
    // Function 4 is neither the answer to function 3 nor its exception 0x83, so the request is
    // recorded with err8 and the four value bytes are ignored.
    QTest::newRow("unknown response to a read")
        << reply("060103a0000002"
                 "070104041234abcd")
        << QStringList{"rw1 err8 dev1 starta000 count2 values[] read[]"};
    QTest::newRow("unknown response to a write")
        << reply("060106051f5a51"
                 "060103051f5a51")
        << QStringList{"rw0 err8 dev1 start51f count1 values[5a51] read[]"};
    // 0xFF as a length runs past the end, so the decoder has to move on and find the pair one byte
    // later.
    QTest::newRow("junk before the pair")
        << reply("ff"
                 "060103a0000002"
                 "070103041234abcd")
        << QStringList{"rw1 err0 dev1 starta000 count2 values[] read[1234,abcd]"};
    QTest::newRow("unknown request function") << reply("060104a0000002"
                                                       "070104041234abcd")
                                              << QStringList();
    QTest::newRow("request length beyond the end") << reply("400103a0000002"
                                                            "070103041234abcd")
                                                   << QStringList();
    QTest::newRow("response length beyond the end") << reply("060103a0000002"
                                                             "300103041234abcd")
                                                    << QStringList();
    // The two lengths are right; it is the byte count 0x40 that asks for 64 bytes in an answer
    // with 4.
    QTest::newRow("read byte count beyond the end") << reply("060103a0000002"
                                                             "070103401234abcd")
                                                    << QStringList();
    // Count 0x7F and byte count 0xFE agree with each other, 127 registers and 254 bytes, but the
    // echo holds four value bytes.
    QTest::newRow("written values beyond the end") << reply("0b0110a200007ffe0001000a"
                                                            "060110a2000002")
                                                   << QStringList();
    // A broken second pair doesn't cost the first one: records decoded before it are kept.
    QTest::newRow("second pair beyond the end")
        << reply("060103a0000002"
                 "070103041234abcd"
                 "090110051f0001025a51"
                 "400110051f0001")
        << QStringList{"rw1 err0 dev1 starta000 count2 values[] read[1234,abcd]"};
    QTest::newRow("header only") << reply("") << QStringList();
    QTest::newRow("read of 125 registers, the most Modbus allows")
        << reply("060103a000007d"
                 "fb0103fa" +
                 countingWords(125))
        << QStringList{"rw1 err0 dev1 starta000 count125 values[] read[" + countingList(125) + "]"};
    // The answer is a proper exception, which gave a record further up, so it is the count 0x7E =
    // 126 alone that rules the pair out. The same goes for the count 0 in the next row.
    QTest::newRow("read of 126 registers") << reply("060103a000007e"
                                                    "03018302")
                                           << QStringList();
    QTest::newRow("read of no register") << reply("060103a0000000"
                                                  "03018302")
                                         << QStringList();
    QTest::newRow("write of 123 registers, the most Modbus allows")
        << reply(writePair(123, 123))
        << QStringList{"rw0 err0 dev1 starta200 count123 values[" + countingList(123) + "] read[]"};
    // Its length 7 + 248 = 255 still fits the length byte, so the refusal comes from the limit of
    // 123 registers.
    QTest::newRow("write of 124 registers") << reply(writePair(124, 124)) << QStringList();
    QTest::newRow("write of no register") << reply(writePair(0, 0)) << QStringList();
    QTest::newRow("written values beyond the echoed request") << reply(writePair(3, 1)) << QStringList();
    // Five registers would need ten bytes and the echo has four. Zeros stand in for a wrong byte
    // count where the echo has room for the claimed registers, as in the row with byte count 5
    // above, but not here.
    QTest::newRow("zeros for a wrong byte count beyond the echoed request")
        << reply("0b0110a2000005000001000a"
                 "060110a2000005")
        << QStringList();
}

void TestUdpDatagram::replyPairsDecodeIntoRecords()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, records);
    QString uid;
    const ExactBuffer buffer(datagram);
    QCOMPARE(describeAll(ModbusPortForUdpBroadcast::decodeReply(buffer.view(), &uid)), records);
    // Checked for rows without records too: the uid comes from the header and is set even when no
    // pair can be used.
    QCOMPARE(uid, kModuleUid);
}

// Every prefix of a good reply, with a checksum made to fit, is a datagram a
// module could have botched: it decodes into a prefix of the whole reply's
// records and never into anything else.
void TestUdpDatagram::truncatedRepliesNeverReadPastTheEnd()
{
    const QByteArray whole = QByteArray::fromHex(QByteArray(kReplyHeader) + "060103a0000002"
                                                                            "070103041234abcd"
                                                                            "0b0110a2000002040001000a"
                                                                            "060110a2000002");
    QString uid;
    const QStringList all = describeAll(ModbusPortForUdpBroadcast::decodeReply(withChecksum(whole), &uid));
    QCOMPARE(all.size(), 2);
    // Cuts at 0 to 49 bytes: the header takes 15, the first pair 15 and the second 19.
    for (int size = 0; size <= whole.size(); ++size) {
        const ExactBuffer buffer(withChecksum(whole.left(size)));
        const QStringList some = describeAll(ModbusPortForUdpBroadcast::decodeReply(buffer.view(), &uid));
        QVERIFY2(some == all.mid(0, some.size()), qPrintable(QString::number(size)));
        // The bare prefix goes straight to parseRevDatagram(), with no checksum made to fit. Here
        // just the number of records is compared, and a read past the end shows in the exact
        // buffer.
        const ExactBuffer raw(whole.left(size));
        const QStringList unchecked =
            describeAll(ModbusPortForUdpBroadcast::parseRevDatagram(raw.view(), &uid));
        QVERIFY2(unchecked.size() <= all.size(), qPrintable(QString::number(size)));
    }
}

void TestUdpDatagram::aDatagramYieldsBoundedRecords_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("records");
    const QByteArray commit = "090110051f0001025a51"
                              "060110051f0001";
    QTest::newRow("sixteen pairs") << reply(commit.repeated(16)) << 16;
    // One pair over the limit of 16: the surplus is dropped but sixteen records still come out, so
    // a long datagram isn't refused as a whole.
    QTest::newRow("seventeen pairs") << reply(commit.repeated(17)) << 16;
    QTest::newRow("largest datagram of commit pairs") << largestDatagramOf(commit) << 16;
    QTest::newRow("largest datagram of overlapping writes of count 0xffff")
        << ForgedReplies::largestOverlappingWrites(kModuleUid) << 0;
}

// Whatever a datagram holds, it makes at most kMaxRecordsPerDatagram records
// of at most 125 values each.
void TestUdpDatagram::aDatagramYieldsBoundedRecords()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, records);
    QVERIFY(records <= ModbusPortForUdpBroadcast::kMaxRecordsPerDatagram);
    QString uid;
    // The time is printed and never compared, so a slow machine can't fail the test; it includes
    // filling the exact buffer.
    QElapsedTimer clock;
    clock.start();
    const QVector<MB_DATA> decoded =
        ModbusPortForUdpBroadcast::decodeReply(ExactBuffer(datagram).view(), &uid);
    const qint64 elapsedMs = clock.elapsed();
    QCOMPARE(decoded.size(), records);
    int values = 0;
    for (const MB_DATA &record : decoded) {
        QVERIFY(record.dataUnit.valueCount() <= 125);
        values += record.dataUnit.values().size() + record.readValues.size();
    }
    qInfo("%d bytes: %d records, %d values, decoded in %lld ms", datagram.size(), decoded.size(), values,
          elapsedMs);
}

QTEST_GUILESS_MAIN(TestUdpDatagram)
#include "tst_udpdatagram.moc"
