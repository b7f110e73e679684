/*
 * Derives a module's id, MAC, model and interface mask from a random stream set up with the seed
 * and the module's index, and formats them as text and JSON. Each module has its own stream, so
 * its values do not depend on how many others a run has.
 */
#include "moduleidentity.h"

#include "seededrandom.h"

namespace {

struct ModelEntry
{
    const char *name;
    // 0x91, for example, is bits 0, 4 and 7: one serial port, one CAN, Ethernet.
    quint32 mask;
};

// Interface mask bits: 0-3 serial ports, 4-6 CAN, 7 Ethernet.
const ModelEntry kModels[] = {
    {"ZT-GW485-ETH", 0x00000081u},
    {"ZT-GW485-CAN-ETH", 0x00000091u},
    {"ZT-GW485-CAN", 0x00000011u},
    {"ZT-MQTT-2S", 0x00000083u},
};

} // namespace

// The order of the draws, id, MAC, model, is part of the result: changing it gives other modules
// for the same seed.
ModuleIdentity ModuleIdentity::generate(quint64 seed, int index)
{
    SeededRandom random(seed, static_cast<quint64>(index));
    ModuleIdentity identity;
    identity.uid = random.bytes(12);
    // Changes a byte without drawing again, so MAC and model stay as they would be.
    if (identity.uid == QByteArray(12, '\xff')) {
        identity.uid[0] = 0x00; // all ones addresses every module, never one of them
    }
    identity.mac = random.bytes(6);
    // Locally administered, unicast.
    identity.mac[0] = static_cast<char>((static_cast<quint8>(identity.mac[0]) & 0xFC) | 0x02);
    // The table size is the divisor, so adding or removing an entry changes the models that
    // existing seeds give.
    const ModelEntry &entry = kModels[random.next() % (sizeof(kModels) / sizeof(kModels[0]))];
    identity.model = QByteArray(entry.name);
    identity.interfaceMask = entry.mask;
    return identity;
}

QString ModuleIdentity::uidHex() const
{
    return QString::fromLatin1(uid.toHex());
}

QString ModuleIdentity::macText() const
{
    return QString::fromLatin1(mac.toHex(':'));
}

QJsonObject ModuleIdentity::toJson(int index) const
{
    QJsonObject object;
    object.insert(QStringLiteral("index"), index);
    object.insert(QStringLiteral("uid"), uidHex());
    object.insert(QStringLiteral("mac"), macText());
    object.insert(QStringLiteral("model"), QString::fromLatin1(model));
    // Widened to qint64 so that a mask with bit 31 set stays positive.
    object.insert(QStringLiteral("interfaceMask"), static_cast<qint64>(interfaceMask));
    return object;
}
