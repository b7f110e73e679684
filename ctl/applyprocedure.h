#pragma once

#include "commandparser.h"
#include "formatoption.h"
#include "prj/session/linktarget.h"
#include "prj/session/moduleapplier.h"
#include "prj/session/modulechannel.h"
#include "prj/document/moduleconfig.h"
#include "prj/document/restoreplan.h"
#include "texttable.h"

#include <QCommandLineOption>
#include <QString>

class ModuleSession;

// What restore and set share once their document is checked: refuse what
// the document alone rules out, read the module, work out the plan (over
// Ethernet, held against the other modules on the segment; nothing is
// written when it cannot apply), write the blocks that change with their
// commits, read them back, report; and the options for it, --restart,
// --allow-duplicates and --format.
class ApplyProcedure
{
public:
    explicit ApplyProcedure(const QString &command);

    void addOptionsTo(CommandParser &command) const;
    // Keeps the options' values; false with the usage error.
    bool take(const CommandParser &command, QString *error);

    // The exit code.
    int run(const LinkTarget &target, const ModuleChannel::Timing &timing,
            const ModuleConfig &document) const;

private:
    // Adds the segment's conflicts to the plan's problems when they are
    // asked for, the session's port let go for the search meanwhile and
    // opened again for the write; ExitDone, or the exit code that ends the
    // command.
    int checkSegment(const LinkTarget &target, const ModuleChannel::Timing &timing,
                     const ModuleConfig &current, ModuleSession &session, RestorePlan *plan) const;

    QString command;
    QCommandLineOption restartOption;
    QCommandLineOption allowDuplicatesOption;
    FormatOption format;
    ModuleApplier::Restart restart = ModuleApplier::Restart::No;
    bool allowDuplicates = false;
    TextTable::Format reportFormat = TextTable::Format::Table;
};
