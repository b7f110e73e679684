#pragma once

#include "prj/session/applyreport.h"
#include "prj/document/configblock.h"
#include "prj/session/linktarget.h"
#include "prj/document/moduleconfig.h"
#include "prj/history/historyentry.h"

#include <QString>
#include <QVector>

// Turns what a program wrote into history entries. The values of a block
// are its fields as a JSON object; a secret never appears, only the word
// "changed" on the after side when it was written with a new value.
class HistoryRecorder
{
public:
    static const char kSecretChanged[];

    // "ethernet uid 0123..." or "serial /dev/ttyUSB0 address 7".
    static QString transportText(const LinkTarget &target);

    // One entry per block the apply wrote (unchanged blocks are not
    // changes). stamp carries time, program, user, host and transport.
    static QVector<HistoryEntry> fromApply(const HistoryEntry &stamp, const ModuleConfig &before,
                                           const ModuleConfig &wanted, const ApplyReport &report);
    // A restart request and how the module answered ("done" or the error).
    static HistoryEntry fromRestart(const HistoryEntry &stamp, const ModuleConfig::Device &device,
                                    const QString &result);

    // The block's values; with previous given, a secret that differs from
    // it is shown as changed (the after side). Empty without the block.
    static QString blockValues(const ModuleConfig &config, ConfigBlock block,
                               const ModuleConfig *previous = nullptr);

private:
    static HistoryEntry blockEntry(const HistoryEntry &stamp, const ModuleConfig &before,
                                   const ModuleConfig &wanted, const ApplyReport::Block &block);
};
