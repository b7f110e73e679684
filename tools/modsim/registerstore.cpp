/*
 * Keeps a simulated module's registers in a working copy, which reads and writes use, and a
 * committed copy for restarts. A fixed table of address ranges turns a wire address into a block
 * index and an offset, and a range is served only if one block holds all of it. The constructor
 * sizes the blocks, loadDefaults fills and commits them, and dropUncommitted discards writes that
 * commit has not saved.
 */
#include "registerstore.h"

#include <cstring>

namespace {

// The rows must stay in the order of BlockIndex, since the enum value is the row number. uart ends
// at 0x051E, so command at 0x051F follows it without a gap yet is a block of its own.
const RegisterBlock kBlocks[RegisterStore::BlockCount] = {
    {0x0515, 10, "uart"},   {0xA100, 27, "eth"},    {0xA200, 4, "can"},
    {0xA300, 15, "mqtt1"},  {0xA400, 120, "mqtt2"}, {0xA500, 120, "mqtt3"},
    {0xA600, 120, "mqtt4"}, {0xA000, 35, "info"},   {0x051F, 1, "command"},
};

quint32 ipWord(int a, int b, int c, int d)
{
    // The first dotted octet is the least significant byte.
    return static_cast<quint32>(a) | static_cast<quint32>(b) << 8 | static_cast<quint32>(c) << 16 |
           static_cast<quint32>(d) << 24;
}

void putWord(QVector<quint16> &regs, int reg, quint32 word)
{
    // The high half goes to the lower register: 0x0A01A8C0 is stored as 0x0A01 and then 0xA8C0.
    regs[reg] = static_cast<quint16>(word >> 16);
    regs[reg + 1] = static_cast<quint16>(word & 0xFFFF);
}

// Two bytes per register, the earlier byte in the high half.
void putText(QVector<quint16> &regs, int firstReg, int maxRegs, const QByteArray &text)
{
    // Longer text is cut and no terminator is added. Shorter text leaves the remaining registers
    // as they were, so callers fill the block with 0 first.
    const int n = qMin(text.size(), maxRegs * 2);
    for (int k = 0; k < n; ++k) {
        const quint16 byte = static_cast<quint8>(text.at(k));
        quint16 &reg = regs[firstReg + k / 2];
        reg = (k % 2 == 0) ? static_cast<quint16>((byte << 8) | (reg & 0xFF))
                           : static_cast<quint16>((reg & 0xFF00) | byte);
    }
}

} // namespace

const RegisterBlock &RegisterStore::block(int index)
{
    return kBlocks[index];
}

int RegisterStore::blockHolding(int start, int count)
{
    // Two registers from 0x051E fit neither uart nor command, so the result is -1, as it is for a
    // count below 1.
    for (int i = 0; i < BlockCount; ++i) {
        const int first = kBlocks[i].start;
        const int end = first + kBlocks[i].count;
        if (start >= first && count >= 1 && start + count <= end) {
            return i;
        }
    }
    return -1;
}

int RegisterStore::blockTouching(int start, int count)
{
    // A count below 1 is taken as one register. Table order decides between several hits: 0x051E
    // with count 2 touches uart and command and yields uart.
    for (int i = 0; i < BlockCount; ++i) {
        const int first = kBlocks[i].start;
        const int end = first + kBlocks[i].count;
        if (start < end && start + qMax(count, 1) > first) {
            return i;
        }
    }
    return -1;
}

int RegisterStore::blockByName(const QString &name)
{
    const QString wanted = name.trimmed().toLower();
    for (int i = 0; i < BlockCount; ++i) {
        if (wanted == QLatin1String(kBlocks[i].name)) {
            return i;
        }
    }
    // What matched no name is read as hexadecimal, with or without the prefix, so "515" finds
    // uart. Only a block's exact start matches: 0xA101 gives -1.
    bool ok = false;
    QString digits = wanted;
    if (digits.startsWith(QLatin1String("0x"))) {
        digits = digits.mid(2);
    }
    const int start = digits.toInt(&ok, 16);
    if (!ok) {
        return -1;
    }
    for (int i = 0; i < BlockCount; ++i) {
        if (kBlocks[i].start == start) {
            return i;
        }
    }
    return -1;
}

RegisterStore::RegisterStore()
{
    for (const RegisterBlock &entry : kBlocks) {
        working.append(QVector<quint16>(entry.count, 0));
    }
    committed = working;
}

void RegisterStore::loadDefaults(const ModuleIdentity &identity, const LineSettings &line, int index)
{
    QVector<quint16> &uart = working[Uart];
    // Assigning a list replaces the whole vector, so it must keep ten entries. The baud rate is
    // stored in hundreds, 9600 as 96.
    uart = {1,
            static_cast<quint16>(line.protocol),
            static_cast<quint16>(line.address),
            static_cast<quint16>(line.stopBits),
            static_cast<quint16>(line.parity),
            static_cast<quint16>(line.baud / 100),
            0,
            1000,
            0,
            0};

    QVector<quint16> &eth = working[Ethernet];
    eth.fill(0);
    eth[0] = 1;
    eth[1] = 3; // protocol code 6
    eth[2] = 0; // static address
    // Index 239 ends in 1.249 and index 240 moves on to 2.10, so the last octet stays within 10 to
    // 249.
    const quint32 ip = ipWord(192, 168, 1 + index / 240, 10 + index % 240);
    putWord(eth, 3, ip);
    putWord(eth, 5, ipWord(255, 255, 255, 0));
    putWord(eth, 7, ipWord(192, 168, 1 + index / 240, 1));
    putWord(eth, 9, ipWord(192, 168, 1 + index / 240, 1));
    putWord(eth, 11, ipWord(8, 8, 8, 8));
    putWord(eth, 13, ip);

    working[Can] = {1, 1, static_cast<quint16>(line.address), 250};
    loadMqtt(identity);
    loadDeviceInfo(identity);
    working[Command] = {0};
    committed = working;
}

void RegisterStore::loadMqtt(const ModuleIdentity &identity)
{
    QVector<quint16> &part1 = working[Mqtt1];
    part1.fill(0);
    part1[0] = 1;
    part1[1] = 0;           // MQTT off
    part1[2] = 0;           // publish mode 0, generic broker
    float interval = 60.0f; // seconds
    quint32 bits = 0;
    // The float's bit pattern is stored: 60.0 is 0x42700000, so register 3 gets 0x4270 and
    // register 4 gets 0.
    std::memcpy(&bits, &interval, sizeof bits);
    putWord(part1, 3, bits);
    part1[5] = 1883;

    working[Mqtt2].fill(0);
    putText(working[Mqtt2], 0, 60, QByteArrayLiteral("zt-user"));
    putText(working[Mqtt2], 60, 60, QByteArrayLiteral("zt-pass"));
    working[Mqtt3].fill(0);
    putText(working[Mqtt3], 0, 60, "zt-" + identity.uid.toHex());
    putText(working[Mqtt3], 60, 60, QByteArrayLiteral("broker.local"));
    working[Mqtt4].fill(0);
    putText(working[Mqtt4], 0, 60, QByteArrayLiteral("ZT"));
    putText(working[Mqtt4], 60, 60, QByteArrayLiteral("ZT"));
}

void RegisterStore::loadDeviceInfo(const ModuleIdentity &identity)
{
    QVector<quint16> &info = working[DeviceInfo];
    info.fill(0);
    info[1] = 0x5956; // "YV"
    putText(info, 2, 8, identity.model.left(16));
    info[10] = 1; // layout version
    putWord(info, 11, 0x00010203u);
    putWord(info, 16, identity.interfaceMask);
    // uid must hold at least 12 bytes and mac at least 6. They fill registers 26 to 31 and 32 to
    // 34, the end of the block.
    for (int k = 0; k < 6; ++k) {
        info[26 + k] = static_cast<quint16>(static_cast<quint8>(identity.uid.at(2 * k)) << 8 |
                                            static_cast<quint8>(identity.uid.at(2 * k + 1)));
    }
    for (int k = 0; k < 3; ++k) {
        info[32 + k] = static_cast<quint16>(static_cast<quint8>(identity.mac.at(2 * k)) << 8 |
                                            static_cast<quint8>(identity.mac.at(2 * k + 1)));
    }
}

QVector<quint16> RegisterStore::read(int start, int count) const
{
    const int index = blockHolding(start, count);
    if (index < 0) {
        return {};
    }
    return working[index].mid(start - kBlocks[index].start, count);
}

void RegisterStore::write(int start, const QVector<quint16> &values)
{
    // A range outside one block, or an empty list, changes nothing and reports nothing, so
    // SimModule checks the range before it writes.
    const int index = blockHolding(start, values.size());
    if (index < 0) {
        return;
    }
    const int offset = start - kBlocks[index].start;
    for (int k = 0; k < values.size(); ++k) {
        working[index][offset + k] = values.at(k);
    }
}

void RegisterStore::setBlock(int index, const QVector<quint16> &values)
{
    const int n = qMin(values.size(), static_cast<int>(kBlocks[index].count));
    for (int k = 0; k < n; ++k) {
        working[index][k] = values.at(k);
        committed[index][k] = values.at(k);
    }
}

quint16 RegisterStore::value(int index, int reg) const
{
    // A register past the end of the block reads as 0, but index itself must be valid.
    return working[index].value(reg);
}

void RegisterStore::commit()
{
    committed = working;
}

void RegisterStore::dropUncommitted()
{
    working = committed;
}
