/*
 * Tells whether the process runs in one of the script's network namespaces by comparing
 * identities, not names. The device and inode of /proc/self/ns/net are matched against those of
 * the confdev-* entries in /run/netns. When its own namespace cannot be read, or nothing matches,
 * the answer is false, so doubt ends in a refusal.
 */
#include "privatenetwork.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool namespaceInode(const QString &path, ino_t *inode, dev_t *device)
{
    struct stat info;
    // stat follows the link under /proc, so the numbers are those of the namespace and not of the
    // link. On failure the outputs keep their values.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    *inode = info.st_ino;
    *device = info.st_dev;
    return true;
}

} // namespace

namespace PrivateNetwork {

bool isInside(QString *why)
{
    auto refuse = [why](const QString &reason) {
        if (why) {
            *why = reason;
        }
        return false;
    };
    ino_t ownInode = 0;
    dev_t ownDevice = 0;
    if (!namespaceInode(QStringLiteral("/proc/self/ns/net"), &ownInode, &ownDevice)) {
        return refuse(QStringLiteral("cannot read /proc/self/ns/net"));
    }
    // The namespaces that scripts/netns-run makes are named confdev-<run>-<role>.
    const QDir named(QStringLiteral("/run/netns"));
    const QStringList names = named.entryList({QStringLiteral("confdev-*")}, QDir::Files | QDir::System);
    for (const QString &name : names) {
        ino_t inode = 0;
        dev_t device = 0;
        // An inode number is unique only within its device, so both must match. An entry that
        // cannot be read is passed over and the search goes on.
        if (namespaceInode(named.filePath(name), &inode, &device) && inode == ownInode &&
            device == ownDevice) {
            return true;
        }
    }
    return refuse(
        QStringLiteral("this process is not inside a private network namespace made by scripts/netns-run"));
}

QString refusalMessage(const QString &why)
{
    return QStringLiteral("Refusing to open the Ethernet side: %1. Run it through scripts/netns-run "
                          "(scripts/test does) so that no broadcast can reach a real network.")
        .arg(why);
}

} // namespace PrivateNetwork
