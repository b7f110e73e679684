/*
 * Checks the helpers that turn module uids into text and bytes, build the read and write requests
 * and compute a checksum, then what the port base class and a fresh result record give by default.
 * The Qt Test runner calls each _data slot first and then runs the slot of the same name without
 * the suffix once per table row, where QFETCH picks the columns by name and type. No slot leaves
 * state for another, so each can run alone.
 */
#include "comm/lib/modbus/virmodbusport.h"
#include "testconstants.h"
#include "testsupport.h"

#include <QtTest>

// The runner finds tests through the meta-object: a new one must be a private slot, and its table
// must carry the same name plus _data.
class TestVirModbusPort : public QObject
{
    Q_OBJECT

private slots:
    void uidWordsBecomeLowercaseText_data();
    void uidWordsBecomeLowercaseText();
    void uidTextBecomesBytes_data();
    void uidTextBecomesBytes();
    void readPduHasItsFixedLayout();
    void writePduCarriesValuesBigEndian_data();
    void writePduCarriesValuesBigEndian();
    void checksumMatchesKnownAnswers_data();
    void checksumMatchesKnownAnswers();
    void checksumNeverReadsPastTheArray();
    void baseClassRefusesEveryRequest();
    void defaultRecordReadsAsSuccessfulInvalidWrite();
};

void TestVirModbusPort::uidWordsBecomeLowercaseText_data()
{
    QTest::addColumn<quint32>("w0");
    QTest::addColumn<quint32>("w1");
    QTest::addColumn<quint32>("w2");
    QTest::addColumn<QString>("text");
    // Each word fills eight digits, w0 first, so the 1 in w2 ends up as the last digit behind 23
    // zeros.
    QTest::newRow("one") << 0u << 0u << 1u << "000000000000000000000001";
    QTest::newRow("mixed") << 0x12345678u << 0u << 0xFFFFFFFFu << "1234567800000000ffffffff";
}

void TestVirModbusPort::uidWordsBecomeLowercaseText()
{
    QFETCH(quint32, w0);
    QFETCH(quint32, w1);
    QFETCH(quint32, w2);
    QFETCH(QString, text);
    QCOMPARE(uidWordsToString(w0, w1, w2), text);
}

void TestVirModbusPort::uidTextBecomesBytes_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lengthWarnings");
    QTest::newRow("all ones") << "FFFFFFFFFFFFFFFFFFFFFFFF" << true << QByteArray(12, '\xFF') << 0;
    QTest::newRow("lowercase") << "ffffffffffffffffffffffff" << true << QByteArray(12, '\xFF') << 0;
    QTest::newRow("digits") << "0123456789abcdef01234567" << true
                            << QByteArray::fromHex("0123456789abcdef01234567") << 0;
    // A wrong length gives up on the whole text: the result is the fallback of eleven zero bytes
    // and a 01, with one warning.
    QTest::newRow("23 characters") << "FFFFFFFFFFFFFFFFFFFFFFF" << false
                                   << QByteArray::fromHex("000000000000000000000001") << 1;
    // With 24 characters the digits are converted pair by pair. The pair "6g" becomes 00, the
    // eleven bytes before it are kept, and no length warning appears.
    QTest::newRow("letter g") << "0123456789abcdef0123456g" << false
                              << QByteArray::fromHex("0123456789abcdef01234500") << 0;
    // Number parsers that skip leading blanks would take " 7" as 7; here the pair has to fail.
    QTest::newRow("blank inside") << "0123456789abcdef012345 7" << false
                                  << QByteArray::fromHex("0123456789abcdef01234500") << 0;
    QTest::newRow("empty") << "" << false << QByteArray::fromHex("000000000000000000000001") << 1;
}

void TestVirModbusPort::uidTextBecomesBytes()
{
    QFETCH(QString, uid);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    QFETCH(int, lengthWarnings);
    TestSupport::MessageCapture capture;
    // Starting from the opposite of the expected flag makes the test fail if the function doesn't
    // set it.
    bool converted = !ok;
    const QByteArray result = mcuUidToBytes(uid, &converted);
    QCOMPARE(converted, ok);
    QCOMPARE(result.size(), 12);
    QCOMPARE(result, bytes);
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("ERR mcuUid")), lengthWarnings);
}

void TestVirModbusPort::readPduHasItsFixedLayout()
{
    // Address, function 03, then start and count with the high byte first: 0x23 registers go out
    // as 00 23. No checksum is appended.
    QCOMPARE(getMbOriCommDataReadHoldingReg(0xA000, 0x23, 1), QByteArray::fromHex("0103a0000023"));
    // A start above 16 bits loses its upper part, so 0x10515 is sent as 0515.
    QCOMPARE(getMbOriCommDataReadHoldingReg(0x10515, 10, 0xF7), QByteArray::fromHex("f7030515000a"));
}

void TestVirModbusPort::writePduCarriesValuesBigEndian_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<quint16>>("values");
    QTest::addColumn<QByteArray>("pdu");
    QTest::addColumn<bool>("warned");
    QTest::newRow("no values") << 0x051F << 0 << QVector<quint16>{} << QByteArray::fromHex("0110051f000000")
                               << false;
    // After the count comes a byte count of twice its value: 2 registers give 04, then 1234 and
    // abcd.
    QTest::newRow("two values") << 0xA000 << 2 << QVector<quint16>{0x1234, 0xABCD}
                                << QByteArray::fromHex("0110a0000002041234abcd") << false;
    // When count and values disagree, count decides the length and the data is all zeros; even the
    // 0x5A51 that was passed is not sent.
    QTest::newRow("count above values")
        << 0x051F << 2 << QVector<quint16>{0x5A51} << QByteArray::fromHex("0110051f00020400000000") << true;
    QTest::newRow("count below values")
        << 0x051F << 1 << QVector<quint16>{1, 2} << QByteArray::fromHex("0110051f0001020000") << true;
}

void TestVirModbusPort::writePduCarriesValuesBigEndian()
{
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QVector<quint16>, values);
    QFETCH(QByteArray, pdu);
    QFETCH(bool, warned);
    TestSupport::MessageCapture capture;
    QCOMPARE(getMbOriCommDataWriteHoldingReg(start, static_cast<ushort>(count), values, 1).toHex(),
             pdu.toHex());
    QCOMPARE(capture.count(QtWarningMsg, QStringLiteral("getMbOriCommDataWriteHoldingReg err para")),
             warned ? 1 : 0);
}

void TestVirModbusPort::checksumMatchesKnownAnswers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("checksum");
    QTest::newRow("nothing") << QByteArray() << 0xB466;
    QTest::newRow("abc") << QByteArray("abc") << 0x5C5E;
}

void TestVirModbusPort::checksumMatchesKnownAnswers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, checksum);
    // The mask drops any sign extension, so a result with the top bit set, such as 0xB466, still
    // equals the positive int of the table.
    QCOMPARE(calcCheckSum(bytes, bytes.size()) & 0xFFFF, checksum);
    QCOMPARE(calcCheckSum(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()) & 0xFFFF,
             checksum);
}

void TestVirModbusPort::checksumNeverReadsPastTheArray()
{
    const QByteArray abc("abc");
    // A length beyond the array is cut to its 3 bytes, and a negative one counts as 0.
    QCOMPARE(calcCheckSum(abc, 1000), calcCheckSum(abc, 3));
    QCOMPARE(calcCheckSum(abc, -5), calcCheckSum(QByteArray(), 0));
}

void TestVirModbusPort::baseClassRefusesEveryRequest()
{
    VirModbusPort port;
    int emissions = 0;
    // Counts signals emitted during the calls themselves; a refusal is told by the return value of
    // -1, without a finish signal.
    connect(&port, &VirModbusPort::mbRwFinish_sig, this, [&emissions] { ++emissions; });
    const QString uid = kAllModules;
    QCOMPARE(port.readHoldingReg(0xA000, 35, uid), -1);
    QCOMPARE(port.readHoldingReg(1, 0xA000, 35, uid), -1);
    QCOMPARE(port.writeHoldingReg(0x051F, 1, {0x5A51}, uid), -1);
    QCOMPARE(port.writeHoldingReg(1, 0x051F, 1, {0x5A51}, uid), -1);
    port.closePort();
    QCOMPARE(emissions, 0);
}

void TestVirModbusPort::defaultRecordReadsAsSuccessfulInvalidWrite()
{
    // A const object without an initialiser compiles only while MB_DATA gives its members their
    // defaults itself.
    const MB_DATA record;
    QCOMPARE(record.rw, 0);
    QCOMPARE(record.err, 0);
    QCOMPARE(int(record.devId), 0);
    QVERIFY(record.mcuUid.isEmpty());
    QVERIFY(record.readValues.isEmpty());
    // Since err is 0 in an unfilled record too, the Invalid register type and start address -1 are
    // what tell it from a real answer.
    QCOMPARE(record.dataUnit.registerType(), QModbusDataUnit::Invalid);
    QCOMPARE(record.dataUnit.startAddress(), -1);
    QCOMPARE(record.dataUnit.valueCount(), 0u);
}

QTEST_GUILESS_MAIN(TestVirModbusPort)
#include "tst_virmodbusport.moc"
