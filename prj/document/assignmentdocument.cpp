/*
 * Builds a partial configuration from key=value texts in two passes. The first parses and checks
 * every assignment and collects all problems; only if there are none does the second touch the
 * document. That pass walks the field table rather than the assignments, setting the named fields
 * and marking the others in the same blocks as left out.
 */
#include "assignmentdocument.h"

#include "prj/document/configfield.h"
#include "prj/document/configvalidator.h"

#include <QJsonValue>
#include <QPair>
#include <QSet>

namespace {

using Code = ConfigProblem::Code;

ConfigProblem problem(const QString &path, Code code, const QStringList &arguments = {})
{
    return ConfigProblem{ConfigProblem::Severity::Error, path, code, arguments};
}

// One assignment: its field and its checked value, or a problem.
bool readAssignment(const QString &assignment, const ConfigField **field, QJsonValue *value,
                    QVector<ConfigProblem> *problems)
{
    // Splits at the first equals sign, so "key=a=b" gives the value "a=b". The key is trimmed, the
    // value is not.
    const int equals = assignment.indexOf(QLatin1Char('='));
    // Covers both a missing sign (-1) and an empty key (0).
    if (equals <= 0) {
        problems->append(problem(QString(), Code::NotAssignment, {assignment}));
        return false;
    }
    const QString path = assignment.left(equals).trimmed();
    *field = ConfigField::find(path);
    if (!*field) {
        problems->append(path.startsWith(QLatin1String("device."))
                             ? problem(path, Code::IdentityNotSettable)
                             : problem(path, Code::UnknownAssignmentKey, {AssignmentDocument::allKeys()}));
        return false;
    }
    *value = (*field)->fromText(assignment.mid(equals + 1));
    const QVector<ConfigProblem> found = ConfigValidator::checkValue(**field, *value);
    *problems += found;
    // Judges this assignment alone; problems may already hold entries from earlier ones.
    return found.isEmpty();
}

} // namespace

QString AssignmentDocument::allKeys()
{
    QStringList keys;
    for (const ConfigField &field : ConfigField::all()) {
        keys << field.path();
    }
    return keys.join(QStringLiteral(", "));
}

bool AssignmentDocument::make(const QStringList &assignments, ModuleConfig *document,
                              QVector<ConfigProblem> *problems)
{
    QVector<QPair<const ConfigField *, QJsonValue>> values;
    for (const QString &assignment : assignments) {
        const ConfigField *field = nullptr;
        QJsonValue value;
        if (readAssignment(assignment, &field, &value, problems)) {
            values.append({field, value});
        }
    }
    // Tests the whole list, so the caller must pass it in empty.
    if (!problems->isEmpty()) {
        return false;
    }
    QSet<QString> named;
    for (const auto &entry : values) {
        // The blocks must exist before the loop below, which skips fields whose block is missing.
        document->addBlock(entry.first->block());
        named.insert(entry.first->path());
    }
    // In table order, so a server type is in place before the credentials it selects.
    for (const ConfigField &field : ConfigField::all()) {
        if (!document->hasBlock(field.block())) {
            continue;
        }
        if (!named.contains(field.path())) {
            document->leaveOut(field.path());
            continue;
        }
        for (const auto &entry : values) {
            // Compared by address, which relies on find() returning elements of the all() table.
            // If a key is given twice, both values are set in order and the last one stays.
            if (entry.first == &field) {
                field.setValue(*document, entry.second);
            }
        }
    }
    return true;
}
