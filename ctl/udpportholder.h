#pragma once

#include <QString>

// Which program holds a local UDP port, as far as this user may see
// (Linux: /proc): named so that whoever meets a held port knows what to
// close.
struct UdpPortHolder
{
    QString program; // empty when it cannot be told
    qint64 pid = 0;

    static UdpPortHolder find(quint16 port);
};
