#pragma once

#include "prj/document/moduleconfig.h"
#include "prj/document/restoreplan.h"
#include "prj/session/applyreport.h"
#include "prj/session/exchangefailure.h"
#include "prj/session/linktarget.h"
#include "prj/session/moduleapplier.h"
#include "prj/session/modulechannel.h"
#include "prj/session/modulelink.h"

#include <QString>

#include <memory>

// One module for one command, step by step: each step runs the event loop
// until the library says it is over (every request has its own time-out).
// The steps that can fail tell why on standard error, naming the command,
// and return the exit code (ExitDone when it went through).
class ModuleSession
{
public:
    ModuleSession(const QString &command, const LinkTarget &target, const ModuleChannel::Timing &timing);
    ~ModuleSession();

    int open();
    // Lets the port go, for another link of the same transport; open() again to go on.
    void close();
    int readModule(ModuleConfig *config);
    // Both, one after the other.
    int openAndRead(ModuleConfig *config);
    ApplyReport apply(const RestorePlan &plan, ModuleApplier::Restart restart);
    int restart();

    // Opens a link and waits for the outcome; false with why it did not open.
    static bool openLink(ModuleLink &link, LinkFailure *failure);

private:
    QString command;
    ModuleLink link;
    ModuleChannel::Timing timing;
    std::unique_ptr<ModuleChannel> channel;
};
