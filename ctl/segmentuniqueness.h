#pragma once

#include "prj/document/configproblem.h"
#include "prj/session/linktarget.h"
#include "prj/session/modulechannel.h"
#include "prj/document/moduleconfig.h"

#include <QString>
#include <QVector>

// Before restore or set gives a module on the Ethernet segment another IP
// address or MQTT client id, the other modules are searched and read, and
// the module as it would be is held against them with apply's conflict
// check: cloning a live module's file onto another is refused as apply
// refuses a sheet that makes two modules alike.
class SegmentUniqueness
{
public:
    // Only a write over Ethernet that changes such a value needs it.
    static bool isNeeded(const LinkTarget &target, const ModuleConfig &current, const ModuleConfig &wanted);
    // ExitDone with the conflicts added to problems, or the exit code of a
    // segment that could not be searched (told on standard error). The
    // module's own link must be closed: the search binds the same port.
    static int check(const QString &command, const ModuleChannel::Timing &timing, const ModuleConfig &wanted,
                     QVector<ConfigProblem> *problems);
};
