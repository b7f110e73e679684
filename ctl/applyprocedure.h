#pragma once

#include "commandparser.h"
#include "formatoption.h"
#include "prj/config/linktarget.h"
#include "prj/config/moduleapplier.h"
#include "prj/config/modulechannel.h"
#include "prj/config/moduleconfig.h"
#include "texttable.h"

#include <QCommandLineOption>
#include <QString>

// What restore and set share once their document is checked: read the
// module, work out the plan (nothing is written when it cannot apply),
// write the blocks that change with their commits, read them back, report;
// and the options for it, --restart and --format.
class ApplyProcedure
{
public:
    explicit ApplyProcedure(const QString &command);

    void addOptionsTo(CommandParser &command) const;
    // Returns -1 to go on, or the exit code of the usage error it told.
    int readOptions(const CommandParser &command);

    // The exit code.
    int run(const LinkTarget &target, const ModuleChannel::Timing &timing,
            const ModuleConfig &document) const;

private:
    QString command;
    QCommandLineOption restartOption;
    FormatOption format;
    ModuleApplier::Restart restart = ModuleApplier::Restart::No;
    TextTable::Format reportFormat = TextTable::Format::Table;
};
