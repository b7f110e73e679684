#pragma once

#include "prj/config/applyreport.h"
#include "prj/config/exchangefailure.h"
#include "prj/config/linktarget.h"
#include "prj/config/moduleapplier.h"
#include "prj/config/modulechannel.h"
#include "prj/config/moduleconfig.h"
#include "prj/config/modulelink.h"
#include "prj/config/restoreplan.h"

#include <QString>

#include <memory>

// One module for one command, step by step: each step runs the event loop
// until the library says it is over (every request has its own time-out).
class ModuleSession
{
public:
    ModuleSession(const LinkTarget &target, const ModuleChannel::Timing &timing);
    ~ModuleSession();

    // Opens the way to the module; false with the reason.
    bool open(QString *reason);
    bool readModule(ModuleConfig *config, ExchangeFailure *failure);
    ApplyReport apply(const RestorePlan &plan, ModuleApplier::Restart restart);
    bool restart(ExchangeFailure *failure);

private:
    ModuleLink link;
    ModuleChannel::Timing timing;
    std::unique_ptr<ModuleChannel> channel;
};
