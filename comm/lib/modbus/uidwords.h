#pragma once

#include <QLatin1Char>
#include <QString>
#include <QtGlobal>

// A module uid is 24 hexadecimal digits, 12 bytes, or three 32-bit words.
// Plain text work, for every layer that names modules.
inline QString uidWordsToString(quint32 w0, quint32 w1, quint32 w2)
{
    return QStringLiteral("%1%2%3")
        .arg(w0, 8, 16, QLatin1Char('0'))
        .arg(w1, 8, 16, QLatin1Char('0'))
        .arg(w2, 8, 16, QLatin1Char('0'));
}
