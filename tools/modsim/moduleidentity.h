#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Who a simulated module is: the values of its device-information block that
// identify it. Derived from the seed and the module's index so that a test
// can predict every module of a run (modsim --list prints them).
struct ModuleIdentity
{
    QByteArray uid;   // 12 bytes, as registers 26-31 carry them
    QByteArray mac;   // 6 bytes, as registers 32-34 carry them
    QByteArray model; // up to 16 bytes of text, registers 2-9
    quint32 interfaceMask = 0;

    static ModuleIdentity generate(quint64 seed, int index);

    QString uidHex() const;
    QString macText() const;
    QJsonObject toJson(int index) const;
};
