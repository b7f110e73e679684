#pragma once

#include "prj/document/configblock.h"
#include "prj/document/configdiff.h"
#include "prj/document/configproblem.h"
#include "prj/document/moduleconfig.h"

#include <QStringList>
#include <QVector>

// What applying a document to a module means, worked out before anything is
// sent: the configuration wanted (the module's own, with every field the
// document holds put in; identity and left-out fields stay the module's),
// the blocks that change, and whatever stands in the way.
class RestorePlan
{
public:
    static RestorePlan make(const ModuleConfig &document, const ModuleConfig &current);

    ModuleConfig wanted;
    QVector<ConfigDiff::Difference> differences;
    QVector<ConfigBlock> changedBlocks;
    // Errors (an interface the target lacks, a credential of another server
    // type) stop the plan; warnings are told.
    QVector<ConfigProblem> problems;
    // The module the document describes, as far as it says.
    ModuleConfig::Device documentDevice;

    bool canApply() const { return !ConfigProblem::anyError(problems); }
    // Whether the document names another unit or another model than the
    // target: fine for cloning, but said.
    bool fromAnotherModule() const;
    bool fromAnotherModel() const;
};
