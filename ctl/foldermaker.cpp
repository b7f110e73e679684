/*
 * Walks the cleaned absolute path from the root down, makes each folder that is missing and then
 * asks the system whether the last one can be entered and written. The first part that cannot be
 * made ends the walk with its reason; folders made before it stay.
 */
#include "foldermaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const mode_t kFolderMode = 0777; // less the user's umask, as mkdir's own

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One folder whose parent exists.
bool makeOne(const QString &folder, QString *why)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), kFolderMode) == 0) {
        return true;
    }
    const int error = errno;
    // The folder may have appeared between the caller's check and mkdir, made by another process:
    // that counts as made.
    if (error == EEXIST && QFileInfo(folder).isDir()) {
        return true;
    }
    *why = error == EEXIST ? QStringLiteral("%1 is a file, not a folder").arg(folder)
                           : QStringLiteral("cannot make %1: %2").arg(folder, systemReason(error));
    return false;
}

} // namespace

bool FolderMaker::make(const QString &path, QString *why)
{
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder;
    for (const QString &part : parts) {
        // For /a/b/c this grows as /a, /a/b, /a/b/c, so each parent is there before its child is
        // tried.
        folder += QLatin1Char('/') + part;
        if (!QFileInfo(folder).isDir() && !makeOne(folder, why)) {
            return false;
        }
    }
    const QByteArray encoded = QFile::encodeName(absolute);
    if (::access(encoded.constData(), W_OK | X_OK) != 0) {
        *why = QStringLiteral("cannot write in %1: %2").arg(absolute, systemReason(errno));
        return false;
    }
    return true;
}
