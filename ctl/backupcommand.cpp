/*
 * Backs up a whole segment: it makes the target folder, searches for modules, reads each one found
 * and writes one JSON file for each module that could be read. take() checks and keeps the option
 * values, run() prepares the folder and the scan, and saveAll() does the reading and counting.
 * Files are written on the worker threads of BackgroundSaver while the next modules are being
 * read; the outcomes come back through the event loop, so the two counters stay on one thread.
 * They feed the summary and the exit code.
 */
#include "backupcommand.h"

#include "backgroundsaver.h"
#include "commandparser.h"
#include "console.h"
#include "errorreport.h"
#include "exitcode.h"
#include "foldermaker.h"
#include "prj/document/moduleconfigjson.h"
#include "progressreporter.h"
#include "reportprinter.h"
#include "segmentscan.h"

namespace {

const char kSummary[] = "search the segment and save every module's configuration into a folder";

QString commandDescription()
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

QString BackupCommand::description() const
{
    return commandDescription();
}

void BackupCommand::declare(CommandParser &parser)
{
    scanOptions.addTo(parser);
    parser.addOptions({out, secrets});
}

bool BackupCommand::take(const CommandParser &parsed, QString *error)
{
    if (!scanOptions.take(parsed, error)) {
        return false;
    }
    // The parser knows which options exist but not which are required, so a missing folder is
    // caught here, before anything is created or searched.
    if (!parsed.parser().isSet(out)) {
        *error = QStringLiteral("name the folder with --out DIR");
        return false;
    }
    folderPath = parsed.parser().value(out);
    fileSecrets = parsed.parser().isSet(secrets) ? ModuleConfigJson::Secrets::Include
                                                 : ModuleConfigJson::Secrets::LeaveOut;
    return true;
}

int BackupCommand::run()
{
    const QDir folder(folderPath);
    QString why;
    // The folder comes before the scan, so an unusable path ends the command without a search.
    if (!FolderMaker::make(folder.path(), &why)) {
        ErrorReport::error(name(),
                           QStringLiteral("the folder %1 cannot be used: %2").arg(folder.path(), why));
        return ExitFileUnusable;
    }
    SegmentScan scan(scanOptions.settings());
    const int result = scan.open(name());
    if (result != ExitDone) {
        return result;
    }
    return saveAll(scan, folder, fileSecrets);
}

int BackupCommand::saveAll(SegmentScan &scan, const QDir &folder, ModuleConfigJson::Secrets secrets)
{
    const QVector<ModuleConfig::Device> modules = scan.search();
    Console::err() << "found " << modules.size() << " module(s)\n";
    Console::err().flush();
    ProgressReporter progress(modules.size());
    int saved = 0;
    int failed = 0;
    // Declared after the counters and the reporter because its handlers hold them by reference: it
    // is destroyed first, and its destructor waits for the workers.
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
    // A module that was read is turned into JSON on this thread, and only writing the file goes to
    // a worker. One that could not be read counts as failed at once, since no file will follow for
    // it.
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
    // Reading can end while files are still being written; without this wait the summary and the
    // exit code would miss their outcomes. With 5 modules found, one unreadable and one file not
    // written, the summary says 3 saved and 2 failed.
    saver.waitForAll();
    progress.finish();
    Console::err() << "backup: " << modules.size() << " found, " << saved << " saved in " << folder.path()
                   << ", " << failed << " failed\n";
    Console::err().flush();
    // With no module found nothing has failed either, so this case needs its own exit code or an
    // empty segment would pass for a finished backup.
    if (modules.isEmpty()) {
        return ExitNotAnswering;
    }
    return failed > 0 ? ExitDifferences : ExitDone;
}
