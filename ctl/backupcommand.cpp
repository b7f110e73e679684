#include "backupcommand.h"

#include "commandparser.h"
#include "console.h"
#include "exitcode.h"
#include "prj/config/moduleconfigjson.h"
#include "progressreporter.h"
#include "reportprinter.h"
#include "segmentscan.h"
#include "targetoptions.h"

#include <QDir>

namespace {

const char kSummary[] = "search the segment and save every module's configuration into a folder";

QString description()
{
    return QStringLiteral(
               "Searches the Ethernet segment, then reads every module that answered and saves its\n"
               "configuration as DIR/<uid>.json (JSON, \"format\": 1, written atomically). Secrets stay\n"
               "out of the files unless --include-secrets is given. A line per module on standard error\n"
               "(a progress bar on a terminal) and a summary at the end. A module that cannot be read\n"
               "completely is named and skipped; the others are still saved, and the exit code is 1.\n\n"
               "Examples:\n"
               "  confdevctl backup --out backup/\n"
               "  confdevctl backup --out backup/ --rounds 3 --include-secrets\n\n") +
           QLatin1String(kExitCodesHelp);
}

} // namespace

QString BackupCommand::summary() const
{
    return QLatin1String(kSummary);
}

int BackupCommand::run(const QStringList &arguments)
{
    CommandParser command(name(), description());
    SegmentScan scan;
    scan.addOptionsTo(command);
    TargetOptions timingOptions;
    timingOptions.addTimingTo(command);
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The folder for the files."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption secrets(
        QStringLiteral("include-secrets"),
        QStringLiteral("Put the MQTT password and the Aliyun device secret into the files."));
    command.parser().addOptions({out, secrets});
    const int parsed = command.parse(arguments);
    if (parsed >= 0) {
        return parsed;
    }
    QString error;
    ModuleChannel::Timing timing;
    if (!command.parser().isSet(out) || !command.parser().positionalArguments().isEmpty()) {
        return command.usageError(QStringLiteral("name the folder with --out DIR, and nothing else"));
    }
    if (!scan.readOptions(command, &error) || !timingOptions.timing(command, LinkTarget(), &timing, &error)) {
        return command.usageError(error);
    }
    const QDir folder(command.parser().value(out));
    if (!folder.mkpath(QStringLiteral("."))) {
        ReportPrinter::error(name(), QStringLiteral("cannot make the folder %1").arg(folder.path()));
        return ExitInvalidInput;
    }
    const auto policy = command.parser().isSet(secrets) ? ModuleConfigJson::Secrets::Include
                                                        : ModuleConfigJson::Secrets::LeaveOut;
    scan.setTiming(timing);
    if (!scan.open(&error)) {
        ReportPrinter::error(name(), error);
        return ExitPortUnavailable;
    }
    const QVector<ModuleConfig::Device> modules = scan.search();
    Console::err() << "found " << modules.size() << " module(s)\n";
    Console::err().flush();
    if (scan.withoutIdentity() > 0) {
        ReportPrinter::notes({QStringLiteral("%1 module(s) answered without an identity (all-ones uid) and "
                                             "cannot be read alone")
                                  .arg(scan.withoutIdentity())});
    }
    ProgressReporter progress(modules.size());
    int saved = 0;
    int failed = 0;
    scan.readAll(
        modules, allConfigBlocks(),
        [&](const ModuleConfig &config) {
            const QString path = folder.filePath(config.device.uid + QStringLiteral(".json"));
            QString writeError;
            if (ModuleConfigJson::save(path, ModuleConfigJson::write(config, policy), &writeError)) {
                ++saved;
                progress.succeeded(QStringLiteral("%1 %2 saved").arg(config.device.uid, config.device.model));
            } else {
                ++failed;
                progress.failed(QStringLiteral("%1 not saved: %2").arg(config.device.uid, writeError));
            }
        },
        [&](const ModuleConfig::Device &device, const ExchangeFailure &failure) {
            ++failed;
            progress.failed(QStringLiteral("%1 %2 FAILED: %3").arg(device.uid, device.model, failure.text()));
        });
    progress.finish();
    Console::err() << "backup: " << modules.size() << " found, " << saved << " saved in " << folder.path()
                   << ", " << failed << " failed\n";
    Console::err().flush();
    if (modules.isEmpty()) {
        return ExitNotAnswering;
    }
    return failed > 0 ? ExitDifferences : ExitDone;
}
