#pragma once

#include "prj/document/configblock.h"
#include "prj/session/exchangefailure.h"
#include "prj/session/modulechannel.h"
#include "prj/document/moduleconfig.h"

#include <QObject>
#include <QVector>

// Reads a whole module through its channel, the way the window does: the
// device information, then the blocks its interface mask announces (UART,
// CAN, Ethernet, MQTT), each request waiting for its own result. One result
// when all have answered, or the failure of the first block that did not.
class ModuleReader : public QObject
{
    Q_OBJECT

public:
    explicit ModuleReader(ModuleChannel *channel, QObject *parent = nullptr);

    // The device information first, then every block it announces.
    void readModule();
    // Only the blocks given, of a module whose device information is known
    // (from a search, or an earlier read); blocks it does not announce are skipped.
    void readBlocks(const ModuleConfig::Device &device, const QVector<ConfigBlock> &blocks);

signals:
    void finished(const ModuleConfig &config);
    void failed(const ExchangeFailure &failure);

private:
    void readNext();
    void deviceInformationRead(const QVector<DeviceResult> &results);

    ModuleChannel *channel;
    ModuleConfig config;
    QVector<ConfigBlock> pending;
};
