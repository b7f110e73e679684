/*
 * Turns IPv4 words and MAC numbers into text and parses dotted text back. An IPv4 word is taken
 * from its lowest byte up, a MAC from its highest byte down.
 */
#include "ipv4text.h"

#include <QStringList>

namespace {
const int kOctets = 4;
const int kMaxOctetDigits = 3;
const uint kMaxOctet = 255;
const int kMacBytes = 6;
} // namespace

QString ipv4ToText(quint32 word)
{
    QStringList octets;
    for (int k = 0; k < kOctets; ++k) {
        // 0x1E01A8C0 gives 192, 168, 1 and 30 as k goes from 0 to 3.
        octets << QString::number((word >> (8 * k)) & 0xFF);
    }
    return octets.join(QLatin1Char('.'));
}

bool ipv4FromText(const QString &text, quint32 *word)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != kOctets) {
        return false;
    }
    quint32 result = 0;
    for (int k = 0; k < kOctets; ++k) {
        const QString &part = parts.at(k);
        if (part.isEmpty() || part.size() > kMaxOctetDigits) {
            return false;
        }
        // toUInt alone would also take a leading plus sign or surrounding spaces.
        for (QChar digit : part) {
            if (digit < QLatin1Char('0') || digit > QLatin1Char('9')) {
                return false;
            }
        }
        const uint octet = part.toUInt();
        if (octet > kMaxOctet) {
            return false;
        }
        result |= octet << (8 * k);
    }
    *word = result;
    return true;
}

QString macToText(quint64 mac)
{
    QStringList bytes;
    // Counts down so that the highest of the 48 bits come first.
    for (int k = kMacBytes - 1; k >= 0; --k) {
        bytes << QStringLiteral("%1").arg((mac >> (8 * k)) & 0xFF, 2, 16, QLatin1Char('0'));
    }
    return bytes.join(QLatin1Char(':'));
}
