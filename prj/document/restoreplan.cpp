#include "restoreplan.h"

#include "prj/document/configfield.h"
#include "prj/document/configvalidator.h"

namespace {

// Puts the document's fields of one block into the wanted configuration.
void overlayBlock(const ModuleConfig &document, ConfigBlock block, RestorePlan *plan)
{
    const bool typeGiven = document.hasField(ConfigBlock::Mqtt, QStringLiteral("mqtt.serverType"));
    for (const ConfigField *field : ConfigField::inBlock(block)) {
        if (!document.hasField(block, field->path())) {
            continue;
        }
        // A document that names its server type carries the other type's
        // credentials only as leftovers: they mean nothing.
        if (typeGiven && !field->appliesTo(document)) {
            continue;
        }
        // The server type comes first in the table, so this sees the wanted one.
        if (!field->appliesTo(plan->wanted)) {
            plan->problems.append({ConfigProblem::Severity::Error,
                                   field->path(),
                                   ConfigProblem::Code::NotOfWantedServerType,
                                   {}});
            continue;
        }
        field->setValue(plan->wanted, field->value(document));
    }
}

// A secret the document leaves out keeps the module's own value; a module
// of the other server type has none for it, and it is written empty.
void warnOfSecretsNotKept(const ModuleConfig &document, const ModuleConfig &current, RestorePlan *plan)
{
    if (!document.hasBlock(ConfigBlock::Mqtt) || !current.hasBlock(ConfigBlock::Mqtt)) {
        return;
    }
    for (const ConfigField *field : ConfigField::inBlock(ConfigBlock::Mqtt)) {
        if (field->isSecret() && !document.hasField(ConfigBlock::Mqtt, field->path()) &&
            field->appliesTo(plan->wanted) && !field->appliesTo(current)) {
            plan->problems.append(
                {ConfigProblem::Severity::Warning, field->path(), ConfigProblem::Code::WrittenEmpty, {}});
        }
    }
}

bool inChangedBlock(const ConfigProblem &problem, const QVector<ConfigBlock> &changed)
{
    for (ConfigBlock block : changed) {
        if (problem.path.startsWith(configBlockName(block) + QLatin1Char('.'))) {
            return true;
        }
    }
    return false;
}

} // namespace

RestorePlan RestorePlan::make(const ModuleConfig &document, const ModuleConfig &current)
{
    RestorePlan plan;
    plan.wanted = current;
    plan.documentDevice = document.device;
    for (ConfigBlock block : document.blocks()) {
        if (!current.hasBlock(block)) {
            plan.problems.append({ConfigProblem::Severity::Error,
                                  configBlockName(block),
                                  ConfigProblem::Code::NoInterface,
                                  {configBlockName(block)}});
            continue;
        }
        overlayBlock(document, block, &plan);
    }
    if (!plan.canApply()) {
        return plan;
    }
    warnOfSecretsNotKept(document, current, &plan);
    plan.differences = ConfigDiff::compare(plan.wanted, current);
    plan.changedBlocks = ConfigDiff::blocksOf(plan.differences);
    for (const ConfigProblem &problem : ConfigValidator::checkTogether(plan.wanted)) {
        if (inChangedBlock(problem, plan.changedBlocks)) {
            plan.problems.append(problem);
        }
    }
    return plan;
}

bool RestorePlan::fromAnotherModule() const
{
    return !documentDevice.uid.isEmpty() &&
           documentDevice.uid.compare(wanted.device.uid, Qt::CaseInsensitive) != 0;
}

bool RestorePlan::fromAnotherModel() const
{
    return !documentDevice.model.isEmpty() && documentDevice.model != wanted.device.model;
}
