/*
 * Reads a configuration file whole and parses it into the caller's ModuleConfig; any exit code but
 * ExitDone is meant to end the calling command. load rules out a sheet with looksLikeSheet before
 * the JSON parser sees the content, so the user is pointed to apply instead of getting JSON
 * errors.
 */
#include "configfileinput.h"

#include "errorreport.h"
#include "exitcode.h"
#include "prj/document/moduleconfigjson.h"
#include "reportprinter.h"

#include <QFile>

namespace {
const char kByteOrderMark[] = "\xEF\xBB\xBF";
} // namespace

int ConfigFileInput::load(const QString &command, const QString &path, ModuleConfig *config)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrorReport::error(command,
                           ErrorReport::fileNotUsable(QStringLiteral("read"), path, file.errorString()));
        return ExitFileUnusable;
    }
    const QByteArray content = file.readAll();
    if (looksLikeSheet(content)) {
        ErrorReport::error(command,
                           QStringLiteral("%1 is not a configuration file: this looks like a sheet: use "
                                          "confdevctl apply %1")
                               .arg(path));
        return ExitInvalidInput;
    }
    QVector<ConfigProblem> problems;
    // The single problems come first and the summing-up error last; config is to be used only
    // after ExitDone.
    if (!ModuleConfigJson::read(content, config, &problems)) {
        ReportPrinter::problems(problems);
        ErrorReport::error(
            command, QStringLiteral("%1 is not a configuration this program reads, nothing sent").arg(path));
        return ExitInvalidInput;
    }
    return ExitDone;
}

// A sheet's first line is its header: uid among keys, separated by commas or
// semicolons; a JSON document starts with a brace.
bool ConfigFileInput::looksLikeSheet(const QByteArray &content)
{
    // UTF-8 text may begin with these three bytes, which would hide a leading brace from the test
    // below.
    const QByteArray text = content.startsWith(kByteOrderMark) ? content.mid(3) : content;
    const QByteArray header = text.left(text.indexOf('\n')).trimmed().toLower();
    if (header.startsWith('{') || header.startsWith('[')) {
        return false;
    }
    // Both parts are needed: "UID;eth.ip" passes once lowercased, a lone "uid" does not.
    return (header.contains(',') || header.contains(';')) && header.contains("uid");
}
