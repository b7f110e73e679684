/*
 * Tells beforehand whether a file could be written at a path, without creating or changing
 * anything. The answer holds for the moment of the check.
 */
#include "outputfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

bool accessible(const QString &path, int mode, QString *why)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (::access(encoded.constData(), mode) == 0) {
        return true;
    }
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

// The file is replaced through a temporary file beside it: its folder must
// take new files.
bool OutputFile::canWrite(const QString &path, QString *why)
{
    const QFileInfo file(path);
    if (file.isDir()) {
        *why = QStringLiteral("it is a folder");
        return false;
    }
    const QString folder = file.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        *why = QStringLiteral("there is no folder %1").arg(folder);
        return false;
    }
    // On failure why holds the system's words alone; the folder is put in front, as in
    // "/srv/reports: Permission denied".
    if (!accessible(folder, W_OK | X_OK, why)) {
        *why = QStringLiteral("%1: %2").arg(folder, *why);
        return false;
    }
    // A new file needs only the folder. An existing one must be writable itself, so a
    // write-protected file is refused although its folder would allow replacing it.
    return !file.exists() || accessible(path, W_OK, why);
}
