#pragma once

#include <QString>
#include <QVector>

#include "linesettings.h"
#include "moduleidentity.h"

struct RegisterBlock
{
    quint16 start;
    quint16 count;
    const char *name;
};

// The module's holding registers: nine fixed blocks. A write changes the
// working copy at once (a read-back shows it); commit makes it the copy that
// survives a restart.
class RegisterStore
{
public:
    enum BlockIndex { Uart, Ethernet, Can, Mqtt1, Mqtt2, Mqtt3, Mqtt4, DeviceInfo, Command, BlockCount };

    static const RegisterBlock &block(int index);
    // The block that holds every register of [start, start + count), or -1.
    static int blockHolding(int start, int count);
    // The first block that shares a register with [start, start + count), or -1.
    static int blockTouching(int start, int count);
    // A block by its name (uart, eth, can, mqtt1..mqtt4, info, command) or its
    // start address (0xA100, A100); -1 if there is none.
    static int blockByName(const QString &name);

    RegisterStore();

    void loadDefaults(const ModuleIdentity &identity, const LineSettings &line, int index);

    QVector<quint16> read(int start, int count) const;
    void write(int start, const QVector<quint16> &values);
    // Replaces registers from register 0 of a block, in both copies; the rest keep their values.
    void setBlock(int index, const QVector<quint16> &values);
    quint16 value(int index, int reg) const;

    void commit();
    void dropUncommitted();

private:
    QVector<QVector<quint16>> working;
    QVector<QVector<quint16>> committed;

    void loadDeviceInfo(const ModuleIdentity &identity);
    void loadMqtt(const ModuleIdentity &identity);
};
