#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

struct ModuleIdentity;
class RegisterStore;

// A small JSON file that makes every module of a run a particular one:
//   {"model": "ZT-GW485-ETH", "interfaceMask": "0x81",
//    "blocks": {"uart": [1, 1, 1, 1, 0, 96, 0, 500], "A100": [1, 3, 0, 7681, 43200]}}
// Block values replace the registers from register 0 on; the rest keep the defaults.
class ModuleProfile
{
public:
    bool load(const QString &path, QString *error);

    void applyTo(ModuleIdentity *identity) const;
    void applyTo(RegisterStore *store) const;

private:
    bool hasModel = false;
    QByteArray model;
    bool hasMask = false;
    quint32 mask = 0;
    QMap<int, QVector<quint16>> blocks;
};
