#include "backupcommand.h"

#include "backgroundsaver.h"
#include "commandparser.h"
#include "console.h"
#include "exitcode.h"
#include "prj/config/moduleconfigjson.h"
#include "progressreporter.h"
#include "reportprinter.h"
#include "segmentscan.h"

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
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The folder for the files."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption secrets(
        QStringLiteral("include-secrets"),
        QStringLiteral("Put the MQTT password and the Aliyun device secret into the files."));
    command.parser().addOptions({out, secrets});
    int result = command.parse(arguments);
    if (result < 0) {
        result = scan.readOptions(command);
    }
    if (result < 0 && !command.parser().isSet(out)) {
        result = command.usageError(QStringLiteral("name the folder with --out DIR"));
    }
    if (result >= 0) {
        return result;
    }
    const QDir folder(command.parser().value(out));
    if (!folder.mkpath(QStringLiteral("."))) {
        ReportPrinter::error(name(), QStringLiteral("cannot make the folder %1").arg(folder.path()));
        return ExitInvalidInput;
    }
    result = scan.open(name());
    if (result != ExitDone) {
        return result;
    }
    return saveAll(scan, folder,
                   command.parser().isSet(secrets) ? ModuleConfigJson::Secrets::Include
                                                   : ModuleConfigJson::Secrets::LeaveOut);
}

int BackupCommand::saveAll(SegmentScan &scan, const QDir &folder, ModuleConfigJson::Secrets secrets)
{
    const QVector<ModuleConfig::Device> modules = scan.search();
    Console::err() << "found " << modules.size() << " module(s)\n";
    Console::err().flush();
    ProgressReporter progress(modules.size());
    int saved = 0;
    int failed = 0;
    BackgroundSaver saver;
    QObject::connect(&saver, &BackgroundSaver::saved, &saver, [&](const QString &name) {
        ++saved;
        progress.succeeded(name + QStringLiteral(" saved"));
    });
    QObject::connect(&saver, &BackgroundSaver::failed, &saver,
                     [&](const QString &name, const QString &error) {
                         ++failed;
                         progress.failed(QStringLiteral("%1 not saved: %2").arg(name, error));
                     });
    scan.readAll(
        modules, allConfigBlocks(),
        [&](const ModuleConfig &config) {
            saver.save(QStringLiteral("%1 %2").arg(config.device.uid, config.device.model),
                       folder.filePath(ModuleConfigJson::backupFileName(config.device.uid)),
                       ModuleConfigJson::write(config, secrets));
        },
        [&](const ModuleConfig::Device &device, const ExchangeFailure &failure) {
            ++failed;
            progress.failed(QStringLiteral("%1 %2 FAILED: %3").arg(device.uid, device.model, failure.text()));
        });
    saver.waitForAll();
    progress.finish();
    Console::err() << "backup: " << modules.size() << " found, " << saved << " saved in " << folder.path()
                   << ", " << failed << " failed\n";
    Console::err().flush();
    if (modules.isEmpty()) {
        return ExitNotAnswering;
    }
    return failed > 0 ? ExitDifferences : ExitDone;
}
