#include "sheetplan.h"

#include "prj/document/assignmentdocument.h"
#include "prj/document/configfield.h"
#include "prj/document/ipv4text.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace {

const char kUidColumn[] = "uid";
// A module checked alone stands where a sheet's first row would.
const int kRowOfOne = 2;
const quint8 kGenericBroker = 0;

using Severity = ConfigProblem::Severity;

// Two modules must not share what this gives (empty: nothing to share).
struct ConflictRule
{
    const char *column;
    Severity severity;
    QString (*key)(const ModuleConfig &config);
};

QString staticIp(const ModuleConfig &config)
{
    return config.eth && !config.eth->dhcp ? ipv4ToText(config.eth->ipAddr) : QString();
}

QString clientId(const ModuleConfig &config)
{
    return config.mqtt && config.mqtt->mqttType == kGenericBroker ? QString(config.mqtt->clientId)
                                                                  : QString();
}

// The bus topology is unknown: the same address at the same rate may be on two buses.
QString canAddressAtRate(const ModuleConfig &config)
{
    return config.can ? QStringLiteral("%1 at %2 kbit/s").arg(config.can->devAddr).arg(config.can->baudKbps)
                      : QString();
}

// A module the conflict checks compare: its sheet row (0: not in the sheet)
// and its configuration as it would be afterwards.
struct ConflictHolder
{
    QString uid;
    int row;
    const ModuleConfig *config;
};

// The other module is named by its row, or by its uid when it is not in
// the sheet (or no sheet is read).
SheetPlan::Problem sameValue(Severity severity, int row, const QString &column, const ConflictHolder &other,
                             const QString &value, bool fromSheet)
{
    if (other.row > 0) {
        return {
            severity, row, column, ConfigProblem::Code::SameValueAsRow, {QString::number(other.row), value}};
    }
    const ConfigProblem::Code code =
        fromSheet ? ConfigProblem::Code::SameValueAsOutsider : ConfigProblem::Code::SameValueAsModule;
    return {severity, row, column, code, {other.uid, value}};
}

const ConflictRule kConflictRules[] = {
    {"eth.ip", Severity::Error, staticIp},
    {"mqtt.clientId", Severity::Error, clientId},
    {"can.address", Severity::Warning, canAddressAtRate},
};

// The module as it would be: its current values with the row's fields over them.
ModuleConfig afterwards(const ModuleConfig &current, const ModuleConfig &document)
{
    ModuleConfig result = current;
    for (const ConfigField &field : ConfigField::all()) {
        if (document.hasBlock(field.block()) && document.hasField(field.block(), field.path()) &&
            result.hasBlock(field.block())) {
            field.setValue(result, field.value(document));
        }
    }
    return result;
}

} // namespace

SheetPlan SheetPlan::make(const CsvSheet &sheet, const QMap<QString, ModuleConfig> &found)
{
    SheetPlan plan;
    plan.readHeader(sheet);
    if (plan.hasErrors()) {
        return plan;
    }
    QHash<QString, QVector<int>> rowsOfUid;
    plan.modules.reserve(sheet.rows().size());
    for (const CsvSheet::Row &row : sheet.rows()) {
        plan.readRow(sheet, row, found, &rowsOfUid);
    }
    // Each row's module as it would be afterwards, made once for every check
    // (empty for a uid the search did not find).
    QVector<ModuleConfig> rowsAfter;
    rowsAfter.reserve(plan.modules.size());
    for (const Module &module : qAsConst(plan.modules)) {
        const auto current = found.constFind(module.uid);
        rowsAfter.append(current == found.cend() ? ModuleConfig()
                                                 : afterwards(current.value(), module.document));
    }
    plan.checkConflicts(found, rowsAfter);
    plan.checkGateways(rowsAfter);
    return plan;
}

QVector<SheetPlan::Problem> SheetPlan::conflictsOfOne(const ModuleConfig &after,
                                                      const QMap<QString, ModuleConfig> &found)
{
    SheetPlan plan;
    plan.fromSheet = false;
    plan.modules.append(Module{kRowOfOne, after.device.uid, after});
    QMap<QString, ModuleConfig> withAfter = found;
    withAfter.insert(after.device.uid, after);
    plan.checkConflicts(withAfter, {after});
    return plan.problems;
}

bool SheetPlan::changesUniqueValue(const ModuleConfig &before, const ModuleConfig &after)
{
    for (const ConflictRule &rule : kConflictRules) {
        if (rule.severity == Severity::Error && rule.key(after) != rule.key(before)) {
            return true;
        }
    }
    return false;
}

bool SheetPlan::hasErrors() const
{
    for (const Problem &problem : problems) {
        if (problem.severity == Severity::Error) {
            return true;
        }
    }
    return false;
}

void SheetPlan::addError(int row, const QString &column, ConfigProblem::Code code,
                         const QStringList &arguments)
{
    problems.append(Problem{Severity::Error, row, column, code, arguments});
}

void SheetPlan::readHeader(const CsvSheet &sheet)
{
    QSet<QString> seen;
    for (int column = 0; column < sheet.header().size(); ++column) {
        const QString key = sheet.header().at(column);
        if (key == QLatin1String(kUidColumn)) {
            uidColumn = column;
        } else if (!ConfigField::find(key)) {
            addError(1, key, ConfigProblem::Code::UnknownColumn, {AssignmentDocument::allKeys()});
        }
        if (seen.contains(key)) {
            addError(1, key, ConfigProblem::Code::ColumnTwice);
        }
        seen.insert(key);
    }
    if (uidColumn < 0) {
        addError(1, QLatin1String(kUidColumn), ConfigProblem::Code::NoUidColumn);
    }
}

void SheetPlan::readRow(const CsvSheet &sheet, const CsvSheet::Row &row,
                        const QMap<QString, ModuleConfig> &found, QHash<QString, QVector<int>> *rowsOfUid)
{
    Module module;
    module.row = row.number;
    module.uid = row.cells.at(uidColumn).trimmed().toLower();
    if (!found.contains(module.uid)) {
        addError(row.number, QLatin1String(kUidColumn), ConfigProblem::Code::UidNotFound, {module.uid});
    }
    QVector<int> &rowsWithUid = (*rowsOfUid)[module.uid];
    for (int earlierRow : qAsConst(rowsWithUid)) {
        addError(row.number, QLatin1String(kUidColumn), ConfigProblem::Code::UidAlreadyInRow,
                 {QString::number(earlierRow)});
    }
    rowsWithUid.append(row.number);
    QStringList assignments;
    for (int column = 0; column < row.cells.size(); ++column) {
        if (column != uidColumn && !row.cells.at(column).isEmpty()) {
            assignments << sheet.header().at(column) + QLatin1Char('=') + row.cells.at(column);
        }
    }
    QVector<ConfigProblem> valueProblems;
    if (!AssignmentDocument::make(assignments, &module.document, &valueProblems)) {
        for (const ConfigProblem &problem : valueProblems) {
            problems.append(Problem{problem.severity, row.number, problem.path, problem.code,
                                    problem.arguments, problem.addressFault});
        }
    }
    module.document.device.uid = module.uid;
    modules.append(std::move(module));
}

// Among every module found, as each would be afterwards; a pair is told at
// the sheet row that makes it, against the other's row or its uid. Each
// rule indexes the modules by the value it compares.
void SheetPlan::checkConflicts(const QMap<QString, ModuleConfig> &found,
                               const QVector<ModuleConfig> &rowsAfter)
{
    // A uid's last row is the one that counts: it overrides the earlier ones.
    QHash<QString, int> lastIndexOfUid;
    for (int index = 0; index < modules.size(); ++index) {
        lastIndexOfUid.insert(modules.at(index).uid, index);
    }
    // Modules outside the sheet first, in uid order, so a sheet row is told
    // against them; then the sheet's, in row order.
    QVector<ConflictHolder> order;
    order.reserve(found.size() + lastIndexOfUid.size());
    for (auto module = found.cbegin(); module != found.cend(); ++module) {
        if (!lastIndexOfUid.contains(module.key())) {
            order.append(ConflictHolder{module.key(), 0, &module.value()});
        }
    }
    for (int index = 0; index < modules.size(); ++index) {
        const Module &module = modules.at(index);
        if (lastIndexOfUid.value(module.uid) == index) {
            order.append(ConflictHolder{module.uid, module.row, &rowsAfter.at(index)});
        }
    }
    for (const ConflictRule &rule : kConflictRules) {
        QHash<QString, int> firstWithValue; // value -> index in order
        for (int index = 0; index < order.size(); ++index) {
            const ConflictHolder &module = order.at(index);
            const QString key = rule.key(*module.config);
            if (key.isEmpty()) {
                continue;
            }
            const auto first = firstWithValue.constFind(key);
            if (first == firstWithValue.cend()) {
                firstWithValue.insert(key, index);
                continue;
            }
            if (module.row == 0) {
                continue;
            }
            const ConflictHolder &other = order.at(first.value());
            problems.append(
                sameValue(rule.severity, module.row, QLatin1String(rule.column), other, key, fromSheet));
        }
    }
}

void SheetPlan::checkGateways(const QVector<ModuleConfig> &rowsAfter)
{
    for (int index = 0; index < modules.size(); ++index) {
        const Module &module = modules.at(index);
        const ModuleConfig &after = rowsAfter.at(index);
        if (!after.eth || after.eth->dhcp || after.eth->gateway == 0 ||
            (after.eth->gateway & after.eth->netMask) == (after.eth->ipAddr & after.eth->netMask)) {
            continue;
        }
        problems.append(Problem{
            Severity::Warning,
            module.row,
            QStringLiteral("eth.gateway"),
            ConfigProblem::Code::GatewayOutsideModuleSubnet,
            {ipv4ToText(after.eth->gateway), ipv4ToText(after.eth->ipAddr), ipv4ToText(after.eth->netMask)}});
    }
}
