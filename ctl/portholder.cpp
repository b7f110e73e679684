/*
 * Finds the program behind a held port from what Linux shows in its file system. For UDP it goes
 * from the port to socket inodes and from those to the process that has one open; for a serial
 * port it reads the pid and name out of a lock file. Either way an empty holder with pid 0 means
 * that no holder could be told, not that the port is free.
 */
#include "portholder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace {

const int kLocalAddressColumn = 1;
const int kInodeColumn = 9;

// The socket inodes bound to the port, from the kernel's UDP tables.
QSet<QString> socketInodes(quint16 port)
{
    QSet<QString> inodes;
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file{QString::fromLatin1(table)};
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        // Read whole: the kernel's tables have no size to read up to.
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (int k = 1; k < lines.size(); ++k) {
            const QStringList columns =
                QString::fromLatin1(lines.at(k)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            // Also passes over the empty piece after the last line break.
            if (columns.size() <= kInodeColumn) {
                continue;
            }
            bool ok = false;
            // The address is written as hexadecimal address:port, so 0100007F:0035 gives 0035,
            // which is port 53.
            const uint localPort =
                columns.at(kLocalAddressColumn).section(QLatin1Char(':'), 1).toUInt(&ok, 16);
            // Inode 0 stands for no open socket file, so it could not lead to a process.
            if (ok && localPort == port && columns.at(kInodeColumn) != QLatin1String("0")) {
                inodes.insert(columns.at(kInodeColumn));
            }
        }
    }
    return inodes;
}

const char *const kLockFolders[] = {"/var/lock", "/run/lock", "/tmp", "/var/tmp"};

// The name the serial port code gives the lock: the device's name under
// /dev, otherwise its whole path, with slashes as underscores.
QString lockFileName(const QString &portName)
{
    // /dev/ttyUSB0 gives LCK..ttyUSB0, /dev/pts/3 gives LCK..pts_3, and /home/port gives
    // LCK.._home_port.
    QString name = portName.startsWith(QLatin1String("/dev/")) ? portName.mid(5) : portName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

// Looks through the process's open descriptors, which /proc shows as links. The folder of another
// user's process usually cannot be read; its list is then empty and the answer is false.
bool holdsOneOf(const QString &processFolder, const QSet<QString> &inodes)
{
    const QDir descriptors(processFolder + QStringLiteral("/fd"));
    // QDir::System is needed for sockets to be listed at all.
    const QStringList entries = descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QString target = QFile::symLinkTarget(descriptors.filePath(entry));
        const int open = target.lastIndexOf(QLatin1Char('['));
        // A socket's link ends in socket:[48213]: the text after the last bracket, less its
        // closing one, is the inode 48213. Links to ordinary files seldom have a bracket and are
        // passed over.
        if (open >= 0 && inodes.contains(target.mid(open + 1).chopped(1))) {
            return true;
        }
    }
    return false;
}

} // namespace

PortHolder PortHolder::ofUdpPort(quint16 port)
{
    PortHolder holder;
    const QSet<QString> inodes = socketInodes(port);
    // With no socket on the port, the walk through all processes is spared.
    if (inodes.isEmpty()) {
        return holder;
    }
    const QDir processes(QStringLiteral("/proc"));
    const QStringList entries = processes.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // /proc also has folders that are not processes, such as sys and net; only names that are
        // numbers are looked into.
        if (!isPid || !holdsOneOf(processes.filePath(entry), inodes)) {
            continue;
        }
        QFile command(processes.filePath(entry) + QStringLiteral("/comm"));
        // The pid is set only together with the name, so a process that ends just before this
        // leaves the holder empty.
        if (command.open(QIODevice::ReadOnly)) {
            holder.program = QString::fromLocal8Bit(command.readAll()).trimmed();
            holder.pid = pid;
        }
        break;
    }
    return holder;
}

PortHolder PortHolder::ofSerialPort(const QString &portName)
{
    PortHolder holder;
    for (const char *folder : kLockFolders) {
        QFile lock(QDir(QString::fromLatin1(folder)).filePath(lockFileName(portName)));
        if (!lock.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> lines = lock.readAll().split('\n');
        bool isPid = false;
        // Trimmed because the pid may be padded with spaces. value() gives an empty text for a
        // line that is not there, which then fails as a number.
        const qint64 pid = lines.value(0).trimmed().toLongLong(&isPid);
        // A lock left by a program that has ended holds nothing.
        if (isPid && pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) {
            holder.pid = pid;
            holder.program = QString::fromLocal8Bit(lines.value(1).trimmed());
            // The pid is known to be running here, so a lock without a name still yields a holder
            // that can be put into a sentence.
            if (holder.program.isEmpty()) {
                holder.program = QStringLiteral("a program");
            }
        }
        break;
    }
    return holder;
}
