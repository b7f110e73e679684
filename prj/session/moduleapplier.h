#pragma once

#include "prj/document/restoreplan.h"
#include "prj/session/applyreport.h"
#include "prj/session/modulechannel.h"
#include "prj/session/modulereader.h"
#include "prj/session/writefollower.h"

#include <QObject>
#include <QVector>

// Carries out a restore plan on its module: writes only the blocks that
// change, each followed by the commit as the window does, then reads the
// written blocks back and compares them field by field with what was
// wanted. Restarts the module when asked and everything went through.
class ModuleApplier : public QObject
{
    Q_OBJECT

public:
    enum class Restart { No, Yes };

    explicit ModuleApplier(ModuleChannel *channel, QObject *parent = nullptr);

    void apply(const RestorePlan &plan, Restart restart);
    // The written blocks as the module gave them back after its commit
    // (holds no block until a read-back has gone through).
    const ModuleConfig &readBack() const { return found; }

signals:
    void finished(const ApplyReport &report);

private:
    void writeNext();
    void readBack();
    void compare(const ModuleConfig &readBackConfig);
    void readBackFailed(const ExchangeFailure &failure);
    void restartIfAsked();
    ApplyReport::Block *reportOf(ConfigBlock block);

    ModuleChannel *channel;
    ModuleReader reader;
    ModuleConfig wanted;
    ModuleConfig found;
    Restart restartWanted = Restart::No;
    QVector<ConfigBlock> toWrite;
    // The blocks written and committed, each to be read back.
    QVector<WriteFollower> written;
    ApplyReport report;
};
