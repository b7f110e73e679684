#pragma once

#include <QString>

// Addresses as people write them. An IPv4 word of the register map holds
// the first dotted octet in its lowest byte.

// "192.168.1.30"
QString ipv4ToText(quint32 word);
// Four decimal numbers 0-255 separated by dots (leading zeros allowed, as
// the window shows them); false for anything else.
bool ipv4FromText(const QString &text, quint32 *word);
// "12:a0:0c:2e:ef:9e" from the 48 bits of a MAC.
QString macToText(quint64 mac);
