#include "setcommand.h"

#include "applyprocedure.h"
#include "commandparser.h"
#include "exitcode.h"
#include "prj/config/configfield.h"
#include "prj/config/configvalidator.h"
#include "reportprinter.h"
#include "targetoptions.h"

#include <QSet>

namespace {

const char kSummary[] = "change fields of a module (key=value), verified";

QString allKeys()
{
    QStringList keys;
    for (const ConfigField &field : ConfigField::all()) {
        keys << field.path();
    }
    return keys.join(QStringLiteral(", "));
}

QString description()
{
    return QStringLiteral(
               "Changes single fields of a module. The keys are the paths of the configuration file; each "
               "value\n"
               "is checked as a file's would be, and on any error nothing is sent. The module is read, the\n"
               "blocks that change are written with their commits, read back and compared field by field.\n"
               "--restart asks for the restart that makes them take effect, once everything is verified.\n\n"
               "Keys: ") +
           allKeys() + QStringLiteral("\n\n") + QLatin1String(TargetOptions::kHelp) +
           QStringLiteral("\n\nExamples:\n"
                          "  confdevctl set --uid a41ca55897ee36281c054e72 eth.ip=192.168.1.30 "
                          "mqtt.clientId=line-7\n"
                          "  confdevctl set --serial /dev/ttyUSB0 --address 1 uart.address=7 --restart\n\n") +
           QLatin1String(kExitCodesHelp);
}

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
                                    : QStringLiteral("unknown key (keys: %1)").arg(allKeys());
        problems->append(problem(path, message));
        return false;
    }
    *value = (*field)->fromText(assignment.mid(equals + 1));
    const QVector<ConfigProblem> found = ConfigValidator::checkValue(**field, *value);
    *problems += found;
    return found.isEmpty();
}

} // namespace

QString SetCommand::summary() const
{
    return QLatin1String(kSummary);
}

bool SetCommand::documentFrom(const QStringList &assignments, ModuleConfig *document,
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

int SetCommand::run(const QStringList &arguments)
{
    CommandParser command(name(), description());
    TargetOptions targetOptions;
    targetOptions.addTo(command);
    const QCommandLineOption restart(QStringLiteral("restart"),
                                     QStringLiteral("Restart the module once everything is verified."));
    command.parser().addOption(restart);
    command.parser().addPositionalArgument(QStringLiteral("key=value"), QStringLiteral("Fields to set."),
                                           QStringLiteral("key=value..."));
    const int parsed = command.parse(arguments);
    if (parsed >= 0) {
        return parsed;
    }
    const QStringList assignments = command.parser().positionalArguments();
    if (assignments.isEmpty()) {
        return command.usageError(QStringLiteral("name at least one key=value"));
    }
    LinkTarget target;
    ModuleChannel::Timing timing;
    QString error;
    if (!targetOptions.read(command, &target, &error) ||
        !targetOptions.timing(command, target, &timing, &error)) {
        return command.usageError(error);
    }
    ModuleConfig document;
    QVector<ConfigProblem> problems;
    if (!documentFrom(assignments, &document, &problems)) {
        ReportPrinter::problems(problems);
        ReportPrinter::error(name(), QStringLiteral("nothing sent"));
        return ExitInvalidInput;
    }
    return ApplyProcedure::run(name(), target, timing, document,
                               command.parser().isSet(restart) ? ModuleApplier::Restart::Yes
                                                               : ModuleApplier::Restart::No);
}
