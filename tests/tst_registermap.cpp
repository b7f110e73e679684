/*
 * Turns configuration records into register lists and compares them with literal values, with no
 * module or connection involved. Each test fills a record, passes it to one of the shared
 * VirMbFunction's conversions and checks the result by position; the _data functions supply the
 * rows for the test of the same name. UART, Ethernet and CAN records give one list each, while an
 * MQTT record gives four: the settings first, then three blocks of two texts. The one converter
 * serves all tests without being reset, so a result must depend on its record alone.
 */
#include "prj/modbus/virmbfunction.h"

#include <QtTest>

namespace {
// Registers with nothing to carry are expected to be zero, so a test starts from this and sets
// only the ones that matter.
QVector<quint16> zeros(int count)
{
    return QVector<quint16>(count, 0);
}
} // namespace

class TestRegisterMap : public QObject
{
    Q_OBJECT

private slots:
    void tableNamesEveryBlock();
    void uartRecordPacksIntoItsBlock_data();
    void uartRecordPacksIntoItsBlock();
    void ethRecordPacksAddressesLowOctetFirst();
    void canWriteAlwaysNamesProtocolOne_data();
    void canWriteAlwaysNamesProtocolOne();
    void mqttDefaultsPackIntoFirstBlock();
    void mqttIntervalTravelsAsFloatPattern();
    void mqttCodesStayInTheirBytes_data();
    void mqttCodesStayInTheirBytes();
    void mqttTextsFollowServerType_data();
    void mqttTextsFollowServerType();
    void textHalvesHoldLatin1Bytes_data();
    void textHalvesHoldLatin1Bytes();

private:
    VirMbFunction function;
};

void TestRegisterMap::tableNamesEveryBlock()
{
    // Listed by table index, not by address, because the index is how a block is looked up. The
    // list must have an entry for each of the REG_BLOCK_COUNT indexes. The last block starts right
    // where the first ends: 0x0515 plus 10 registers is 0x051F.
    const QVector<QPair<int, int>> expected{{0x0515, 10},  {0xA100, 27},  {0xA200, 4},
                                            {0xA300, 15},  {0xA400, 120}, {0xA500, 120},
                                            {0xA600, 120}, {0xA000, 35},  {0x051F, 1}};
    for (int k = 0; k < REG_BLOCK_COUNT; ++k) {
        QCOMPARE(int(function.regTable[k].startAddress), expected[k].first);
        QCOMPARE(int(function.regTable[k].regCount), expected[k].second);
    }
    QCOMPARE(COMMIT_CMD, quint16(0x5A51));
    QCOMPARE(RESTART_CMD, quint16(0x5AA2));
}

void TestRegisterMap::uartRecordPacksIntoItsBlock_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("devAddr");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("autoSend");
    QTest::addColumn<int>("autoSendMs");
    QTest::addColumn<QVector<quint16>>("regs");
    // Read against the inputs, register 1 holds the protocol, 2 the address, 3 the stop bits, 4
    // the parity, 5 the baud rate divided by 100, 6 and 7 the automatic sending. So 9600 becomes
    // 96.
    QTest::newRow("one stop bit") << 9600 << 1 << 0 << 2 << 1 << 0 << 500
                                  << QVector<quint16>{1, 1, 1, 1, 2, 96, 0, 500, 0, 0};
    // An interval over 16 bits keeps its low half: 70000 becomes 4464. Stop bits codes 0 and 1
    // travel as 1 and 2.
    QTest::newRow("two stop bits") << 115200 << 247 << 1 << 1 << 0 << 1 << 70000
                                   << QVector<quint16>{1, 0, 247, 2, 1, 1152, 1, 70000 & 0xFFFF, 0, 0};
    // Code 2 also travels as 2 stop bits, and the division drops the remainder: 1234 becomes 12.
    QTest::newRow("stop switch 2") << 1234 << 3 << 2 << 0 << 1 << 0 << 0
                                   << QVector<quint16>{1, 1, 3, 2, 0, 12, 0, 0, 0, 0};
    QTest::newRow("negative baud") << -9600 << 1 << 0 << 0 << 1 << 0 << 0
                                   << QVector<quint16>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    // The highest rate that still fits: 6553599 / 100 is 65535 with the remainder dropped.
    QTest::newRow("largest baud") << 6553599 << 1 << 0 << 0 << 1 << 0 << 0
                                  << QVector<quint16>{1, 1, 1, 1, 0, 65535, 0, 0, 0, 0};
    // 70000 would not fit, and the rate stops at 65535 instead of wrapping to 4464. A negative
    // rate likewise stops at 0.
    QTest::newRow("baud above the register")
        << 7000000 << 1 << 0 << 0 << 1 << 0 << 0 << QVector<quint16>{1, 1, 1, 1, 0, 65535, 0, 0, 0, 0};
}

void TestRegisterMap::uartRecordPacksIntoItsBlock()
{
    QFETCH(int, baud);
    QFETCH(int, devAddr);
    QFETCH(int, stopBits);
    QFETCH(int, parity);
    QFETCH(int, protocol);
    QFETCH(int, autoSend);
    QFETCH(int, autoSendMs);
    QFETCH(QVector<quint16>, regs);
    UART_CONF conf;
    conf.baud = baud;
    conf.devAddr = static_cast<quint32>(devAddr);
    conf.stopBits = static_cast<quint32>(stopBits);
    conf.parity = static_cast<quint32>(parity);
    conf.protocol = static_cast<quint32>(protocol);
    conf.asciiAutoSend = static_cast<quint32>(autoSend);
    conf.asciiAutoSendMs = autoSendMs;
    QCOMPARE(function.uartConfToRegs(conf), regs);
}

void TestRegisterMap::ethRecordPacksAddressesLowOctetFirst()
{
    ETH_CONF conf;
    conf.dhcp = 0;
    conf.ethProtocol = 6;
    // The first octet is the lowest byte: 192 is C0, 168 is A8. The high half goes into the lower
    // register, so register 3 is 0x1E01 and register 4 is 0xA8C0.
    conf.ipAddr = 0x1E01A8C0; // 192.168.1.30
    conf.netMask = 0x00FFFFFF;
    conf.gateway = 0x0101A8C0;
    conf.dns1 = 0x08080808;
    conf.dns2 = 0x04040808;
    conf.curIpAddr = 0xDEADBEEF; // read only: never written
    // Comparing all 27 registers also proves that the current address, with its easily spotted
    // pattern, appears nowhere.
    QVector<quint16> regs = zeros(27);
    regs[0] = 1;
    regs[1] = 3;
    regs[3] = 0x1E01;
    regs[4] = 0xA8C0;
    regs[5] = 0x00FF;
    regs[6] = 0xFFFF;
    regs[7] = 0x0101;
    regs[8] = 0xA8C0;
    regs[9] = 0x0808;
    regs[10] = 0x0808;
    regs[11] = 0x0404;
    regs[12] = 0x0808;
    QCOMPARE(function.ethConfToRegs(conf), regs);

    // Both settings change together: register 1 goes from 3 to 1, and register 2 from 0 to 1.
    conf.dhcp = 1;
    conf.ethProtocol = 4;
    const QVector<quint16> dhcp = function.ethConfToRegs(conf);
    QCOMPARE(dhcp[1], quint16(1));
    QCOMPARE(dhcp[2], quint16(1));
}

void TestRegisterMap::canWriteAlwaysNamesProtocolOne_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("protocol 0") << 0;
    QTest::newRow("protocol 1") << 1;
    QTest::newRow("protocol 5") << 5;
}

void TestRegisterMap::canWriteAlwaysNamesProtocolOne()
{
    QFETCH(int, protocol);
    CAN_CONF conf;
    conf.protocol = static_cast<quint16>(protocol);
    conf.devAddr = 0x21;
    conf.baudKbps = 250;
    // Protocols 0 and 5 must give the same list as 1; only the address and the rate come from the
    // record.
    QCOMPARE(function.canConfToRegs(conf), (QVector<quint16>{1, 1, 0x21, 250}));
}

void TestRegisterMap::mqttDefaultsPackIntoFirstBlock()
{
    const QVector<QVector<quint16>> blocks = function.mqttConfToRegs(MQTT_CONF());
    QCOMPARE(blocks.size(), 4);
    QCOMPARE(blocks[0].size(), 15);
    QCOMPARE(blocks[1].size(), 120);
    QCOMPARE(blocks[2].size(), 120);
    QCOMPARE(blocks[3].size(), 120);
    QVector<quint16> first = zeros(15);
    first[0] = 1;
    // The default interval as a float: 60.0 is 0x42700000, with its high half here and its low
    // half, zero, in register 4.
    first[3] = 0x4270;
    first[5] = 1883;
    QCOMPARE(blocks[0], first);
    QCOMPARE(blocks[1], zeros(120));
    QCOMPARE(blocks[3][0], quint16(0x5A54)); // "ZT"
    // Register 60 starts the block's second text: 120 registers are split into two halves of 60.
    QCOMPARE(blocks[3][60], quint16(0x5A54));
}

void TestRegisterMap::mqttIntervalTravelsAsFloatPattern()
{
    MQTT_CONF conf;
    conf.intervalSec = 0.1f;
    conf.enable = true;
    conf.pubMode = 2;
    conf.mqttType = 1;
    const QVector<quint16> first = function.mqttConfToRegs(conf)[0];
    QCOMPARE(first[1], quint16(1));
    // Mode 2 in the high byte and type 1 in the low one.
    QCOMPARE(first[2], quint16(0x0201));
    // 0.1f is 0x3DCCCCCD, sent high half first. Neither half is zero, so swapped halves would show
    // here, which the default of 60 seconds checks less strictly.
    QCOMPARE(first[3], quint16(0x3DCC));
    QCOMPARE(first[4], quint16(0xCCCD));
}

// Publish mode and server type share register 2, a byte each: a code out of
// its byte never spills into the other one, and the texts follow the type
// as it travels (generic: the user name "u" heads block 4).
void TestRegisterMap::mqttCodesStayInTheirBytes_data()
{
    QTest::addColumn<int>("pubMode");
    QTest::addColumn<int>("mqttType");
    QTest::addColumn<quint16>("register2");
    QTest::addColumn<quint16>("block4Head");
    QTest::newRow("in range") << 2 << 0 << quint16(0x0200) << quint16(0x7500);
    QTest::newRow("negative mode") << -1 << 0 << quint16(0xFF00) << quint16(0x7500);
    QTest::newRow("negative type") << 1 << -1 << quint16(0x01FF) << quint16(0);
    // Only the low byte of the mode is kept, 0x34, and it lands in the high byte of the register.
    QTest::newRow("mode above a byte") << 0x1234 << 0 << quint16(0x3400) << quint16(0x7500);
    QTest::newRow("type above a byte") << 1 << 0x107 << quint16(0x0107) << quint16(0);
    // 0x100 is not generic as an int, but its low byte is 0. The texts must be chosen from that
    // byte, or the module would be told "generic" and get no user name.
    QTest::newRow("type wrapping to generic") << 1 << 0x100 << quint16(0x0100) << quint16(0x7500);
}

void TestRegisterMap::mqttCodesStayInTheirBytes()
{
    QFETCH(int, pubMode);
    QFETCH(int, mqttType);
    QFETCH(quint16, register2);
    QFETCH(quint16, block4Head);
    MQTT_CONF conf;
    conf.pubMode = pubMode;
    conf.mqttType = mqttType;
    conf.userName = QStringLiteral("u");
    const QVector<QVector<quint16>> blocks = function.mqttConfToRegs(conf);
    QCOMPARE(blocks[0][2], register2);
    // Block 4 is the position in the register table, where the MQTT blocks start at 3; in this
    // result it is index 1.
    QCOMPARE(blocks[1][0], block4Head);
}

void TestRegisterMap::mqttTextsFollowServerType_data()
{
    QTest::addColumn<int>("mqttType");
    QTest::addColumn<QVector<quint16>>("block4Heads"); // registers 0 and 60
    QTest::addColumn<QVector<quint16>>("block5Heads");
    // A single letter fills the high byte and leaves the low one zero: "u" is 0x7500.
    QTest::newRow("generic broker") << 0 << QVector<quint16>{0x7500, 0x7000}
                                    << QVector<quint16>{0x6300, 0x7300};
    // The product key, device name and device secret take the places of user name, password and
    // client id. The server address stays where it is.
    QTest::newRow("aliyun") << 1 << QVector<quint16>{0x706B, 0x646E} << QVector<quint16>{0x6473, 0x7300};
    // For a type that isn't known only the server address is sent; none of the credentials of
    // either kind may slip in.
    QTest::newRow("unknown type") << 7 << QVector<quint16>{0, 0} << QVector<quint16>{0, 0x7300};
}

void TestRegisterMap::mqttTextsFollowServerType()
{
    QFETCH(int, mqttType);
    QFETCH(QVector<quint16>, block4Heads);
    QFETCH(QVector<quint16>, block5Heads);
    MQTT_CONF conf;
    conf.mqttType = mqttType;
    conf.userName = QStringLiteral("u");
    conf.password = QStringLiteral("p");
    conf.clientId = QStringLiteral("c");
    conf.serverAddr = QStringLiteral("s");
    conf.productKey = QStringLiteral("pk");
    conf.deviceName = QStringLiteral("dn");
    conf.deviceSecret = QStringLiteral("ds");
    const QVector<QVector<quint16>> blocks = function.mqttConfToRegs(conf);
    QCOMPARE((QVector<quint16>{blocks[1][0], blocks[1][60]}), block4Heads);
    QCOMPARE((QVector<quint16>{blocks[2][0], blocks[2][60]}), block5Heads);
    // Nothing else of the secrets' blocks is written.
    for (int k : {1, 2}) {
        // Each text here is at most two characters and fits one register, so everything except
        // registers 0 and 60 has to be zero.
        for (int r = 1; r < 120; ++r) {
            if (r != 60) {
                QCOMPARE(blocks[k][r], quint16(0));
            }
        }
    }
}

void TestRegisterMap::textHalvesHoldLatin1Bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVector<quint16>>("head");
    QTest::addColumn<int>("usedRegs");
    QTest::newRow("abc") << "abc" << QVector<quint16>{0x6162, 0x6300} << 2;
    // The e acute is the one byte E9; as UTF-8 it would be C3 A9 and take a second register.
    QTest::newRow("a and e acute") << QString::fromUtf8("aé") << QVector<quint16>{0x61E9} << 1;
    // A character outside Latin-1 becomes 0x3F, a question mark, and still takes one byte, so the
    // "a" after it keeps its place.
    QTest::newRow("not latin-1") << QString::fromUtf8("中a") << QVector<quint16>{0x3F61} << 1;
    QTest::newRow("120 bytes") << QString(120, QLatin1Char('x')) << QVector<quint16>{0x7878} << 60;
    // The 121st character is dropped. If it weren't, it would land in register 60, the start of
    // the subscribe topic.
    QTest::newRow("121 bytes") << QString(121, QLatin1Char('x')) << QVector<quint16>{0x7878} << 60;
}

void TestRegisterMap::textHalvesHoldLatin1Bytes()
{
    QFETCH(QString, text);
    QFETCH(QVector<quint16>, head);
    QFETCH(int, usedRegs);
    MQTT_CONF conf;
    conf.pubTopic = text;
    // Emptied because the default topic begins with "ZT" in register 60, which would fail the
    // check that the rest is zero.
    conf.subTopic = QString();
    const QVector<quint16> block = function.mqttConfToRegs(conf)[3];
    QCOMPARE(block.mid(0, head.size()), head);
    for (int r = 0; r < 120; ++r) {
        if (r >= usedRegs) {
            QCOMPARE(block[r], quint16(0));
        } else {
            // Holds for an odd length too: the second register of "abc" is 0x6300, half filled but
            // not zero.
            QVERIFY(block[r] != 0);
        }
    }
}

QTEST_GUILESS_MAIN(TestRegisterMap)
#include "tst_registermap.moc"
