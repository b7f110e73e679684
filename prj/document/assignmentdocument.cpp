#include "assignmentdocument.h"

#include "prj/document/closestname.h"

#include "prj/document/configfield.h"
#include "prj/document/configvalidator.h"

#include <QJsonValue>
#include <QPair>
#include <QSet>

namespace {

ConfigProblem problem(const QString &path, const QString &message)
{
    return ConfigProblem{ConfigProblem::Severity::Error, path, message};
}

// One assignment: its field and its checked value, or a problem.
bool readAssignment(const QString &assignment, const ConfigField **field, QJsonValue *value,
                    QVector<ConfigProblem> *problems)
{
    const int equals = assignment.indexOf(QLatin1Char('='));
    if (equals <= 0) {
        problems->append(problem(QString(), QStringLiteral("\"%1\" is not key=value").arg(assignment)));
        return false;
    }
    const QString path = assignment.left(equals).trimmed();
    *field = ConfigField::find(path);
    if (!*field) {
        const QString message = path.startsWith(QLatin1String("device."))
                                    ? QStringLiteral("the module's identity cannot be set")
                                    : AssignmentDocument::unknownKey(path);
        problems->append(problem(path, message));
        return false;
    }
    *value = (*field)->fromText(assignment.mid(equals + 1));
    const QVector<ConfigProblem> found = ConfigValidator::checkValue(**field, *value);
    *problems += found;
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

QString AssignmentDocument::unknownKey(const QString &key, const QStringList &others)
{
    QStringList keys = others;
    for (const ConfigField &field : ConfigField::all()) {
        keys << field.path();
    }
    const QString hint = ClosestName::hint(key, keys);
    if (!hint.isEmpty()) {
        return QStringLiteral("unknown key") + hint;
    }
    return QStringLiteral("unknown key (keys: %1)").arg(keys.join(QStringLiteral(", ")));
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
    if (!problems->isEmpty()) {
        return false;
    }
    QSet<QString> named;
    for (const auto &entry : values) {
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
            if (entry.first == &field) {
                field.setValue(*document, entry.second);
            }
        }
    }
    return true;
}
