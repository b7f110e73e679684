#pragma once

#include "prj/config/linktarget.h"
#include "prj/config/moduleapplier.h"
#include "prj/config/modulechannel.h"
#include "prj/config/moduleconfig.h"

#include <QString>

// What restore and set share once their document is checked: read the
// module, work out the plan (nothing is written when it cannot apply),
// write the blocks that change with their commits, read them back, report.
class ApplyProcedure
{
public:
    // The exit code.
    static int run(const QString &command, const LinkTarget &target, const ModuleChannel::Timing &timing,
                   const ModuleConfig &document, ModuleApplier::Restart restart);
};
