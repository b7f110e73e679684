/*
 * Turns a CSV sheet into one partial configuration per row plus a list of problems, without
 * writing to a module. make() checks the header, then reads the rows, then checks the results
 * against each other and for reachable gateways. The later checks work on the state each module
 * would have afterwards, found values overlaid with the row's fields, so a clash with a module's
 * existing setting is noticed too. Errors and warnings collect in one list, and hasErrors() looks
 * only for the errors.
 */
#include "sheetplan.h"

#include "prj/config/assignmentdocument.h"
#include "prj/config/configfield.h"
#include "prj/config/ipv4text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const char kUidColumn[] = "uid";
const quint8 kGenericBroker = 0;

using Severity = ConfigProblem::Severity;

// Two modules must not share what this gives (empty: nothing to share).
struct ConflictRule
{
    // Names the field the problem is reported under; it plays no part in the comparison.
    const char *column;
    Severity severity;
    QString (*key)(const ModuleConfig &config);
    const char *what;
};

QString staticIp(const ModuleConfig &config)
{
    // Under DHCP the stored address is not the one in use, so it gives no key.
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
    // Address and rate form one key: address 5 at 250 and address 5 at 500 do not clash.
    return config.can ? QStringLiteral("%1 at %2 kbit/s").arg(config.can->devAddr).arg(config.can->baudKbps)
                      : QString();
}

const ConflictRule kConflictRules[] = {
    {"eth.ip", Severity::Error, staticIp, "the same IP address"},
    {"mqtt.clientId", Severity::Error, clientId, "the same MQTT client id"},
    {"can.address", Severity::Warning, canAddressAtRate, "the same CAN address"},
};

// The module as it would be: its current values with the row's fields over them.
ModuleConfig afterwards(const ModuleConfig &current, const ModuleConfig &document)
{
    ModuleConfig result = current;
    for (const ConfigField &field : ConfigField::all()) {
        // A field counts only if the row names it and the module has its block, so the overlay
        // never adds a block the module lacks.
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
    // readRow() indexes the cells with uidColumn, so no row may be read before the header has
    // proved to have one.
    if (plan.hasErrors()) {
        return plan;
    }
    // Kept across all rows, so each row can see which earlier rows named its uid.
    QHash<QString, QVector<int>> rowsOfUid;
    for (const CsvSheet::Row &row : sheet.rows()) {
        plan.readRow(sheet, row, found, &rowsOfUid);
    }
    plan.checkConflicts(found);
    plan.checkGateways(found);
    return plan;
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

void SheetPlan::addError(int row, const QString &column, const QString &message)
{
    problems.append(Problem{Severity::Error, row, column, message});
}

void SheetPlan::readHeader(const CsvSheet &sheet)
{
    QSet<QString> seen;
    for (int column = 0; column < sheet.header().size(); ++column) {
        const QString key = sheet.header().at(column);
        if (key == QLatin1String(kUidColumn)) {
            uidColumn = column;
        } else if (!ConfigField::find(key)) {
            // Header problems are reported at row 1. An unknown key that also appears twice gets
            // both messages.
            addError(1, key,
                     QStringLiteral("unknown key (keys: uid, %1)").arg(AssignmentDocument::allKeys()));
        }
        if (seen.contains(key)) {
            addError(1, key, QStringLiteral("column twice"));
        }
        seen.insert(key);
    }
    if (uidColumn < 0) {
        addError(1, QLatin1String(kUidColumn), QStringLiteral("the sheet has no uid column"));
    }
}

void SheetPlan::readRow(const CsvSheet &sheet, const CsvSheet::Row &row,
                        const QMap<QString, ModuleConfig> &found, QHash<QString, QVector<int>> *rowsOfUid)
{
    Module module;
    module.row = row.number;
    // Normalised to trimmed lowercase before the lookup, so the keys of found must be lowercase to
    // match. The row must have a cell at uidColumn.
    module.uid = row.cells.at(uidColumn).trimmed().toLower();
    if (!found.contains(module.uid)) {
        addError(row.number, QLatin1String(kUidColumn),
                 QStringLiteral("module \"%1\" not found by the search").arg(module.uid));
    }
    // Holds the earlier rows with this uid, empty at first use. With the same uid in rows 2, 5 and
    // 9, row 5 gets one error and row 9 gets two, for 2 and 5. The current row is appended only
    // after the loop, so it is not reported against itself.
    QVector<int> &rowsWithUid = (*rowsOfUid)[module.uid];
    for (int earlierRow : qAsConst(rowsWithUid)) {
        addError(row.number, QLatin1String(kUidColumn),
                 QStringLiteral("uid already in row %1").arg(earlierRow));
    }
    rowsWithUid.append(row.number);
    QStringList assignments;
    for (int column = 0; column < row.cells.size(); ++column) {
        // An empty cell makes no assignment, which leaves that field as the module has it. A cell
        // 5 under can.address becomes "can.address=5".
        if (column != uidColumn && !row.cells.at(column).isEmpty()) {
            assignments << sheet.header().at(column) + QLatin1Char('=') + row.cells.at(column);
        }
    }
    QVector<ConfigProblem> valueProblems;
    if (!AssignmentDocument::make(assignments, &module.document, &valueProblems)) {
        for (const ConfigProblem &problem : valueProblems) {
            problems.append(Problem{problem.severity, row.number, problem.path, problem.message});
        }
    }
    module.document.device.uid = module.uid;
    // Appended even when the row had errors, so the conflict and gateway checks cover it and one
    // run reports as much as possible.
    modules.append(module);
}

// Among every module found, as each would be afterwards; a pair is told at
// the sheet row that makes it, against the other's row or its uid.
void SheetPlan::checkConflicts(const QMap<QString, ModuleConfig> &found)
{
    QMap<QString, ModuleConfig> after = found;
    QHash<QString, int> rowOf;
    for (const Module &module : qAsConst(modules)) {
        // Built from found, not from the map being changed, so two rows with the same uid do not
        // add up: the later row replaces the earlier one here and in rowOf.
        after[module.uid] = afterwards(found.value(module.uid), module.document);
        rowOf.insert(module.uid, module.row);
    }
    // Modules outside the sheet (row 0) first, so a sheet row is told against them.
    QStringList order = after.keys();
    // value() gives 0 for a uid that is not in the sheet, which sorts it to the front. The sort is
    // stable, so those modules keep their uid order, and sheet modules follow by row number.
    std::stable_sort(order.begin(), order.end(), [&rowOf](const QString &left, const QString &right) {
        return rowOf.value(left) < rowOf.value(right);
    });
    for (const ConflictRule &rule : kConflictRules) {
        QHash<QString, QString> holder; // value -> uid
        for (const QString &uid : qAsConst(order)) {
            const QString key = rule.key(after.value(uid));
            if (key.isEmpty()) {
                continue;
            }
            // The first module with a value stays its holder. If rows 2, 4 and 7 share an IP
            // address, rows 4 and 7 are both reported against row 2, not against each other.
            const QString other = holder.value(key);
            // Two modules outside the sheet that already clash are not reported, since no row
            // causes it.
            if (!other.isEmpty() && rowOf.contains(uid)) {
                const QString where = rowOf.contains(other)
                                          ? QStringLiteral("row %1").arg(rowOf.value(other))
                                          : QStringLiteral("module %1, not in the sheet").arg(other);
                problems.append(
                    Problem{rule.severity, rowOf.value(uid), QLatin1String(rule.column),
                            QStringLiteral("%1 as %2 (%3)").arg(QLatin1String(rule.what), where, key)});
            }
            if (other.isEmpty()) {
                holder.insert(key, uid);
            }
        }
    }
}

void SheetPlan::checkGateways(const QMap<QString, ModuleConfig> &found)
{
    for (const Module &module : qAsConst(modules)) {
        const ModuleConfig after = afterwards(found.value(module.uid), module.document);
        if (!after.eth || after.eth->dhcp || after.eth->gateway == 0 ||
            (after.eth->gateway & after.eth->netMask) == (after.eth->ipAddr & after.eth->netMask)) {
            continue;
        }
        problems.append(Problem{Severity::Warning, module.row, QStringLiteral("eth.gateway"),
                                QStringLiteral("%1 is outside the module's subnet %2/%3")
                                    .arg(ipv4ToText(after.eth->gateway), ipv4ToText(after.eth->ipAddr),
                                         ipv4ToText(after.eth->netMask))});
    }
}
