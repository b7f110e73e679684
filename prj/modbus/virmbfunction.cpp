/*
 * Encodes configuration records into register lists and decodes finished exchanges into typed
 * results. A finished exchange enters slotMbOriRwFinishCb, which signals its end and then branches
 * on read or write; blockAtStart maps the start address to a regTable entry, and the matching
 * decoder fills a record that emitResult sends out by pointer. MQTT settings span four blocks, so
 * a record per module uid, shared by all instances, is started by the first block, filled by the
 * next two and emitted at the fourth. The first block has to arrive before the others, because it
 * carries the server type that gives their texts a meaning.
 */
#include "virmbfunction.h"

#include "llog.h"
#include "moduletext.h"

#include <cstring>

namespace {
const char kLogLabel[] = "VirMbFunction";

// A text block is two halves of kTextHalfRegs registers, so twice that number must not exceed the
// block's regCount; otherwise putText and takeText would run past the register list.
const int kTextHalfBytes = ModuleText::kLongestText;
const int kTextHalfRegs = kTextHalfBytes / 2;
// Indexed by the distance from REG_MQTT_CONF_1, so the four MQTT block indices must stay
// consecutive. The tags only reach emitResult's debug log, where 0 means no tag.
const int kMqttBlockTags[] = {300, 400, 500, 600};
// The baud register counts hundreds of bit/s in 16 bits.
const quint32 kBaudUnit = 100;
const quint32 kLargestBaudRegister = 0xFFFF;
// Publish mode and server type share one register, a byte each.
const quint32 kCodeByteMask = 0xFF;

// The first register is the high half: 0xC0A8 followed by 0x0164 gives 0xC0A80164. The cast comes
// before the shift so that the top bit never lands in a signed int.
quint32 regsToU32(const QVector<quint16> &regs, int first)
{
    return (static_cast<quint32>(regs.at(first)) << 16) | regs.at(first + 1);
}

// A bit rate outside what the register can hold is clamped: a negative
// one travels as 0, one above 6553500 as 65535.
quint16 baudRegister(qint32 baud)
{
    if (baud <= 0) {
        return 0;
    }
    // 115200 travels as 1152. The division drops anything below 100, so 9650 travels as 96 and
    // reads back as 9600.
    return static_cast<quint16>(qMin(static_cast<quint32>(baud) / kBaudUnit, kLargestBaudRegister));
}

// A code is cut to its byte before the shift, so a negative code is never
// shifted: -1 travels as 0xFF, 0x102 as 2.
quint32 codeByte(qint32 code)
{
    return static_cast<quint32>(code) & kCodeByteMask;
}

// Inverse of regsToU32: high half first, and the list must already reach first + 1.
void putU32(QVector<quint16> &regs, int first, quint32 value)
{
    regs[first] = static_cast<quint16>(value >> 16);
    regs[first + 1] = static_cast<quint16>(value & 0xFFFF);
}

// Text travels as Latin-1 bytes, two per register, the earlier byte high.
void putText(QVector<quint16> &regs, int firstReg, const QString &text)
{
    // Cut to one half, so that a long first text cannot spill into the second. "ABC" becomes
    // 0x4142, 0x4300; registers past the text keep the zeros the list was created with, which end
    // it for takeText.
    const QByteArray bytes = text.toLatin1().left(kTextHalfBytes);
    const int n = bytes.size();
    for (int k = 0; 2 * k + 1 < n; ++k) {
        regs[firstReg + k] = static_cast<quint16>(static_cast<uchar>(bytes.at(2 * k)) << 8 |
                                                  static_cast<uchar>(bytes.at(2 * k + 1)));
    }
    if (n % 2) {
        regs[firstReg + n / 2] = static_cast<quint16>(static_cast<uchar>(bytes.at(n - 1)) << 8);
    }
}

// Read back up to the first zero byte, a character a byte, as putText wrote it.
QString takeText(const QVector<quint16> &regs, int firstReg)
{
    QByteArray bytes;
    bytes.reserve(kTextHalfBytes);
    for (int k = 0; k < kTextHalfRegs; ++k) {
        const quint16 reg = regs.at(firstReg + k);
        bytes.append(static_cast<char>(reg >> 8));
        bytes.append(static_cast<char>(reg & 0xFF));
    }
    return ModuleText::fromBytes(bytes);
}

UART_CONF decodeUart(const QVector<quint16> &regs)
{
    UART_CONF conf;
    conf.protocol = regs.at(1) & 7;
    conf.devAddr = regs.at(2) & 0xFF;
    // This is the number of stop bits, whereas uartConfToRegs takes a switch: a record that was
    // read must be converted before it is written back.
    conf.stopBits = regs.at(3) & 3;
    conf.parity = regs.at(4) & 3;
    conf.baud = regs.at(5) * 100;
    conf.asciiAutoSend = regs.at(6) & 3;
    conf.asciiAutoSendMs = regs.at(7);
    return conf;
}

ETH_CONF decodeEth(const QVector<quint16> &regs)
{
    ETH_CONF conf;
    // Register bits 0 and 1 become the code values 4 and 2, so 3 decodes to 6, and ethConfToRegs
    // turns 6 back into 3.
    conf.ethProtocol = ((regs.at(1) & 1) ? 4 : 0) + ((regs.at(1) & 2) ? 2 : 0);
    conf.dhcp = regs.at(2) != 0 ? 1 : 0;
    conf.ipAddr = regsToU32(regs, 3);
    conf.netMask = regsToU32(regs, 5);
    conf.gateway = regsToU32(regs, 7);
    conf.dns1 = regsToU32(regs, 9);
    conf.dns2 = regsToU32(regs, 11);
    // Travels one way only: ethConfToRegs leaves registers 13 and 14 at zero.
    conf.curIpAddr = regsToU32(regs, 13);
    return conf;
}

CAN_CONF decodeCan(const QVector<quint16> &regs)
{
    CAN_CONF conf;
    conf.protocol = regs.at(1);
    conf.devAddr = regs.at(2);
    conf.baudKbps = regs.at(3);
    return conf;
}

void decodeMqttPart1(const QVector<quint16> &regs, MQTT_CONF &conf)
{
    conf.enable = regs.at(1) & 1;
    conf.pubMode = regs.at(2) >> 8;
    conf.mqttType = regs.at(2) & 0xFF;
    const quint32 pattern = regsToU32(regs, 3);
    // The 32 bits are copied as they are, without a numeric conversion; mqttConfToRegs does the
    // same in reverse, so the value survives a round trip bit for bit.
    std::memcpy(&conf.intervalSec, &pattern, sizeof pattern);
    conf.serverPort = regs.at(5);
}

// Blocks 4 to 6 each hold two texts; which fields they are depends on the
// server type decoded from block 3.
void decodeMqttTexts(int blockIndex, const QVector<quint16> &regs, MQTT_CONF &conf)
{
    const QString first = takeText(regs, 0);
    const QString second = takeText(regs, kTextHalfRegs);
    // The topics do not depend on the server type. For a type other than 0 or 1, blocks 4 and 5
    // leave the record untouched.
    if (blockIndex == REG_MQTT_CONF_4) {
        conf.pubTopic = first;
        conf.subTopic = second;
    } else if (conf.mqttType == 0) {
        (blockIndex == REG_MQTT_CONF_2 ? conf.userName : conf.clientId) = first;
        (blockIndex == REG_MQTT_CONF_2 ? conf.password : conf.serverAddr) = second;
    } else if (conf.mqttType == 1) {
        (blockIndex == REG_MQTT_CONF_2 ? conf.productKey : conf.deviceSecret) = first;
        (blockIndex == REG_MQTT_CONF_2 ? conf.deviceName : conf.serverAddr) = second;
    }
}

DEV_COMM_DATA_A000 decodeDevCommData(const QVector<quint16> &regs)
{
    DEV_COMM_DATA_A000 data;
    // Registers 2 to 9 hold sixteen characters, high byte first. No terminator is added, so a
    // model that fills all sixteen has none.
    for (int k = 0; k < 8; ++k) {
        data.model[2 * k] = static_cast<char>(regs.at(2 + k) >> 8);
        data.model[2 * k + 1] = static_cast<char>(regs.at(2 + k) & 0xFF);
    }
    data.layoutVer = regs.at(10);
    data.info11 = regsToU32(regs, 11);
    data.info13 = regs.at(13);
    data.info14 = regsToU32(regs, 14);
    data.interfaceMask = regsToU32(regs, 16);
    data.info18 = regsToU32(regs, 18);
    data.info20 = regs.at(20);
    data.info21 = regs.at(21);
    data.info24 = regsToU32(regs, 24);
    data.uid0 = regsToU32(regs, 26);
    data.uid1 = regsToU32(regs, 28);
    data.uid2 = regsToU32(regs, 30);
    // Three registers form 48 bits, highest first: 0x0011, 0x2233, 0x4455 give 0x001122334455. The
    // first two are widened before shifting, since a shift by 32 does not fit an int.
    data.mac =
        static_cast<quint64>(regs.at(32)) << 32 | static_cast<quint64>(regs.at(33)) << 16 | regs.at(34);
    return data;
}
} // namespace

// Shared by all instances and used without a lock, so the device-function objects have to run on
// one thread. Each uid in the map stands exactly once in mqttRecordOrder.
std::map<QString, std::unique_ptr<MQTT_CONF>> VirMbFunction::curMqttConf;
std::deque<QString> VirMbFunction::mqttRecordOrder;

VirMbFunction::VirMbFunction(QObject *parent) : QObject(parent) {}

VirMbFunction::~VirMbFunction() = default;

void VirMbFunction::forgetModules()
{
    // Both go together: a uid left in the order list would count towards the limit without having
    // a record.
    curMqttConf.clear();
    mqttRecordOrder.clear();
}

// The base has no transport, so this and the other device functions below send nothing and return
// -1 until a subclass overrides them.
int VirMbFunction::readUartConf(QString)
{
    return -1;
}

int VirMbFunction::readEthConf(QString)
{
    return -1;
}

int VirMbFunction::readMqttConf(QString)
{
    return -1;
}

int VirMbFunction::readCanConf(QString)
{
    return -1;
}

int VirMbFunction::readDevCommData(QString)
{
    return -1;
}

int VirMbFunction::writeUartConf(UART_CONF, QString)
{
    return -1;
}

int VirMbFunction::writeEthConf(ETH_CONF, QString)
{
    return -1;
}

int VirMbFunction::writeMqttConf(MQTT_CONF, QString)
{
    return -1;
}

int VirMbFunction::writeCanConf(CAN_CONF, QString)
{
    return -1;
}

int VirMbFunction::commitConf(QString)
{
    return -1;
}

int VirMbFunction::restartDev(QString)
{
    return -1;
}

QVector<quint16> VirMbFunction::uartConfToRegs(UART_CONF conf)
{
    // Sized from regTable, because the dispatcher compares a finished write's count with the same
    // entry. Registers not set below go out as 0.
    QVector<quint16> regs(regTable[REG_UART_CONF].regCount, 0);
    regs[0] = 1;
    regs[1] = conf.protocol;
    regs[2] = conf.devAddr;
    // The register holds the number of stop bits; the record's field is a switch here.
    regs[3] = conf.stopBits != 0 ? 2 : 1;
    regs[4] = conf.parity;
    regs[5] = baudRegister(conf.baud);
    regs[6] = conf.asciiAutoSend;
    // Only the low 16 bits travel: 70000 would go out as 4464.
    regs[7] = static_cast<quint16>(conf.asciiAutoSendMs & 0xFFFF);
    return regs;
}

QVector<quint16> VirMbFunction::ethConfToRegs(ETH_CONF conf)
{
    QVector<quint16> regs(regTable[REG_ETH_CONF].regCount, 0);
    regs[0] = 1;
    // Only the code values 4 and 2 travel; bit 0 of the code is not carried.
    regs[1] = static_cast<quint16>(((conf.ethProtocol >> 2) & 1) | (conf.ethProtocol & 2));
    regs[2] = conf.dhcp ? 1 : 0;
    putU32(regs, 3, conf.ipAddr);
    putU32(regs, 5, conf.netMask);
    putU32(regs, 7, conf.gateway);
    putU32(regs, 9, conf.dns1);
    putU32(regs, 11, conf.dns2);
    return regs;
}

QVector<quint16> VirMbFunction::canConfToRegs(CAN_CONF conf)
{
    QVector<quint16> regs(regTable[REG_CAN_CONF].regCount, 0);
    regs[0] = 1;
    regs[1] = 1; // the module knows a single CAN protocol
    regs[2] = conf.devAddr;
    regs[3] = conf.baudKbps;
    return regs;
}

QVector<QVector<quint16>> VirMbFunction::mqttConfToRegs(MQTT_CONF conf)
{
    QVector<quint16> part1(regTable[REG_MQTT_CONF_1].regCount, 0);
    part1[0] = 1;
    part1[1] = conf.enable ? 1 : 0;
    // Cut to bytes first, since the branches below test the type as sent: a type of 0x100 travels
    // as 0 and gets the texts of type 0.
    const quint32 pubMode = codeByte(conf.pubMode);
    const quint32 mqttType = codeByte(conf.mqttType);
    part1[2] = static_cast<quint16>((pubMode << 8) | mqttType);
    quint32 pattern = 0;
    std::memcpy(&pattern, &conf.intervalSec, sizeof pattern);
    putU32(part1, 3, pattern);
    part1[5] = conf.serverPort;

    QVector<quint16> part2(regTable[REG_MQTT_CONF_2].regCount, 0);
    QVector<quint16> part3(regTable[REG_MQTT_CONF_3].regCount, 0);
    QVector<quint16> part4(regTable[REG_MQTT_CONF_4].regCount, 0);
    // The texts follow the type as it travels, so the module reads them as sent.
    if (mqttType == 0) {
        putText(part2, 0, conf.userName);
        putText(part2, kTextHalfRegs, conf.password);
        putText(part3, 0, conf.clientId);
    } else if (mqttType == 1) {
        putText(part2, 0, conf.productKey);
        putText(part2, kTextHalfRegs, conf.deviceName);
        putText(part3, 0, conf.deviceSecret);
    }
    // Sent for every type, while the texts above it are filled in for types 0 and 1 only and
    // otherwise stay zero.
    putText(part3, kTextHalfRegs, conf.serverAddr);
    putText(part4, 0, conf.pubTopic);
    putText(part4, kTextHalfRegs, conf.subTopic);
    // In block order 3 to 6; the sender picks the lists by position.
    return {part1, part2, part3, part4};
}

void VirMbFunction::slotMbOriRwFinishCb(MB_DATA curMbData, QString mcuUid)
{
    LOG_DEBUG(kLogLabel) << "slot slotMbOriRwFinishCb";
    // Made only when it is written: a search of thousands of modules
    // finishes tens of thousands of exchanges.
    const auto summary = [&curMbData]() {
        return QStringLiteral("mbFinishCb err:%1 devId%2 rw%3 startAddr%4 regcnt%5")
            .arg(curMbData.err)
            .arg(curMbData.devId)
            .arg(curMbData.rw)
            .arg(static_cast<quint16>(curMbData.dataUnit.startAddress()))
            .arg(static_cast<quint16>(curMbData.dataUnit.valueCount()));
    };
    if (curMbData.err != 0) {
        LOG_WARN(kLogLabel) << summary();
    } else {
        LOG_DEBUG(kLogLabel) << summary();
    }
    // Emitted before any decoding, so it also goes out for exchanges that end without a typed
    // result, such as an unknown address or an unexpected count.
    emit sigExchangeFinished(mcuUid);
    if (curMbData.rw == 1) {
        dealMbROriFinish(curMbData, mcuUid);
    } else if (curMbData.rw == 0) {
        dealMbWOriFinish(curMbData, mcuUid);
    }
}

void VirMbFunction::emitResult(int err, EFUNC func, void *pData, const QString &mcuUid, int mqttBlockTag)
{
    if (mqttBlockTag) {
        LOG_DEBUG(kLogLabel) << "emit sigMbRwAnalysisFinish" << static_cast<int>(func) << mqttBlockTag;
    } else {
        LOG_DEBUG(kLogLabel) << "emit sigMbRwAnalysisFinish" << static_cast<int>(func);
    }
    // pData often points at a local of the caller, so receivers must be connected directly; a
    // queued delivery would find the record gone.
    emit sigMbRwAnalysisFinish(err, func, pData, mcuUid);
}

// Matches exact start addresses only: 0xA000 finds its block, 0xA001 gives -1. The excluded block
// is the one that has no meaning in the caller's direction, so its address counts as unknown
// there.
int VirMbFunction::blockAtStart(quint16 start, int excludedBlock) const
{
    for (int k = 0; k < REG_BLOCK_COUNT; ++k) {
        if (k != excludedBlock && regTable[k].startAddress == start) {
            return k;
        }
    }
    return -1;
}

void VirMbFunction::dealMbWOriFinish(MB_DATA curMbData, QString mcuUid)
{
    LOG_DEBUG(kLogLabel) << "dealMbWOriFinish";
    const quint16 start = static_cast<quint16>(curMbData.dataUnit.startAddress());
    const quint16 count = static_cast<quint16>(curMbData.dataUnit.valueCount());
    const int block = blockAtStart(start, REG_DEV_COMM_DATA_A000);
    if (block < 0) {
        LOG_WARN(kLogLabel) << "unknow mb addr." << start;
        return;
    }
    // For the blocks that test it, a write of another length is dropped without a typed result.
    const bool countMatches = count == regTable[block].regCount;
    const int err = curMbData.err;
    switch (block) {
    case REG_UART_CONF:
        if (countMatches) {
            emitResult(err, W_UART_CONF_V1, nullptr, mcuUid);
        }
        break;
    case REG_ETH_CONF:
        if (countMatches) {
            emitResult(err, W_ETH_CONF_V1, nullptr, mcuUid);
        }
        break;
    case REG_CAN_CONF:
        if (countMatches) {
            emitResult(err, W_CAN_CONF_V1, nullptr, mcuUid);
        }
        break;
    case REG_MQTT_CONF_4:
        // The last MQTT block reports for all four, whatever its count.
        emitResult(err, W_MQTT_CONF_V1, nullptr, mcuUid);
        break;
    case REG_DEV_CMD:
        if (countMatches) {
            // The record itself, so the receiver sees which command word went out.
            emitResult(err, W_DEV_CMD_V1, &curMbData, mcuUid);
        }
        break;
    default: // the first three MQTT blocks are silent
        break;
    }
}

void VirMbFunction::dealMbROriFinish(MB_DATA curMbData, QString mcuUid)
{
    LOG_DEBUG(kLogLabel) << "dealMbROriFinish";
    const quint16 start = static_cast<quint16>(curMbData.dataUnit.startAddress());
    const quint16 count = static_cast<quint16>(curMbData.dataUnit.valueCount());
    const QVector<quint16> &values = curMbData.readValues;
    const int err = curMbData.err;

    const int block = blockAtStart(start, REG_DEV_CMD);
    if (block < 0) {
        LOG_WARN(kLogLabel) << "unknow mb addr." << start;
        return;
    }
    // Only whole-block reads are decoded, since the decoders use fixed register positions.
    if (count != regTable[block].regCount) {
        return;
    }
    // A short value list decodes nothing: never read past what the port delivered.
    const bool complete = values.size() >= count;

    switch (block) {
    case REG_UART_CONF:
        if (err != 0) {
            emitResult(err, R_UART_CONF_V1, nullptr, mcuUid);
        } else if (complete && values.at(0) == 1) {
            // Kept in a member, so unlike the other decoded records it outlives the signal, until
            // the next UART answer from whichever module overwrites it.
            decodedUartConf = decodeUart(values);
            emitResult(0, R_UART_CONF_V1, &decodedUartConf, mcuUid);
        }
        break;
    case REG_ETH_CONF:
        if (err != 0) {
            emitResult(err, R_ETH_CONF_V1, nullptr, mcuUid);
        } else if (complete && values.at(0) == 1) {
            ETH_CONF conf = decodeEth(values);
            emitResult(0, R_ETH_CONF_V1, &conf, mcuUid);
        }
        break;
    case REG_CAN_CONF:
        if (err != 0) {
            emitResult(err, R_CAN_CONF_V1, nullptr, mcuUid);
        } else if (complete && values.at(0) == 1) {
            CAN_CONF conf = decodeCan(values);
            emitResult(0, R_CAN_CONF_V1, &conf, mcuUid);
        }
        break;
    case REG_DEV_COMM_DATA_A000:
        if (err != 0) {
            emitResult(err, R_DEV_COMM_DATA_A000_V1, nullptr, mcuUid);
        } else if (complete) {
            dealDevCommDataRead(curMbData, mcuUid);
        }
        break;
    default:
        // Only the four MQTT blocks get here. A new table entry needs its own case above, or
        // dealMqttRead would index kMqttBlockTags out of range.
        dealMqttRead(block, curMbData, mcuUid);
        break;
    }
}

void VirMbFunction::dealDevCommDataRead(const MB_DATA &curMbData, const QString &mcuUid)
{
    const QVector<quint16> &values = curMbData.readValues;
    if (values.at(1) != DEV_COMM_DATA_SIGNATURE) {
        emitResult(-1, R_DEV_COMM_DATA_A000_V1, nullptr, mcuUid);
    }
    // Register 10 is the value decoded as layoutVer; with anything but 1 no record is decoded.
    if (values.at(10) != 1) {
        return;
    }
    DEV_COMM_DATA_A000 data = decodeDevCommData(values);
    // Reported under the uid found in the answer, not the one asked for: a search to the all-ones
    // uid gets answers from many modules, which only this tells apart.
    emitResult(0, R_DEV_COMM_DATA_A000_V1, &data, uidWordsToString(data.uid0, data.uid1, data.uid2));
}

MQTT_CONF &VirMbFunction::freshMqttRecord(const QString &mcuUid)
{
    // operator[] creates an empty slot for a new uid, which is filled below. A known uid is reset
    // in place and keeps its position in the order list.
    std::unique_ptr<MQTT_CONF> &record = curMqttConf[mcuUid];
    if (record) {
        *record = MQTT_CONF();
        return *record;
    }
    record = std::make_unique<MQTT_CONF>();
    mqttRecordOrder.push_back(mcuUid);
    // The new uid is already at the back, so record 10001 pushes out the first one and never
    // itself. Erasing another map entry leaves the reference to this one valid.
    if (mqttRecordOrder.size() > static_cast<size_t>(kMaxMqttRecords)) {
        curMqttConf.erase(mqttRecordOrder.front());
        mqttRecordOrder.pop_front();
    }
    return *record;
}

void VirMbFunction::dealMqttRead(int blockIndex, const MB_DATA &curMbData, const QString &mcuUid)
{
    const int tag = kMqttBlockTags[blockIndex - REG_MQTT_CONF_1];
    const bool complete = curMbData.readValues.size() >= regTable[blockIndex].regCount;
    if (blockIndex == REG_MQTT_CONF_1) {
        if (curMbData.err != 0) {
            emitResult(curMbData.err, R_MQTT_CONF_V1, nullptr, mcuUid, tag);
        } else if (complete && curMbData.readValues.at(0) == 1) {
            // Starting from a fresh record keeps texts of an earlier read out of this one.
            decodeMqttPart1(curMbData.readValues, freshMqttRecord(mcuUid));
        }
        return;
    }
    // Texts are chosen by the server type of block 3: without it they mean nothing.
    const auto found = curMqttConf.find(mcuUid);
    // If block 3 failed for a module without a record, its error is the only one emitted, as
    // blocks 4 to 6 end here.
    if (found == curMqttConf.end()) {
        return;
    }
    MQTT_CONF *record = found->second.get();
    if (curMbData.err != 0) {
        emitResult(curMbData.err, R_MQTT_CONF_V1, nullptr, mcuUid, tag);
        return;
    }
    if (!complete) {
        return;
    }
    decodeMqttTexts(blockIndex, curMbData.readValues, *record);
    // Blocks 4 and 5 only fill the record; the last block hands it out, and it stays in the map
    // afterwards.
    if (blockIndex == REG_MQTT_CONF_4) {
        emitResult(0, R_MQTT_CONF_V1, record, mcuUid, tag);
    }
}
