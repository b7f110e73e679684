#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "privatenetwork.h"
#include "prj/session/linktarget.h"

// Fails the calling test function at once when the process is outside the
// private network of scripts/netns-run: a test that opens the Ethernet side
// must send nothing on a machine with a real network.
#define CONFDEV_REQUIRE_PRIVATE_NETWORK()                                                                    \
    do {                                                                                                     \
        QString confdevWhy;                                                                                  \
        if (!PrivateNetwork::isInside(&confdevWhy)) {                                                        \
            QFAIL(qPrintable(PrivateNetwork::refusalMessage(confdevWhy)));                                   \
        }                                                                                                    \
    } while (false)

namespace TestSupport {

// A program built by the project (confdev, modsim, ...).
QString builtProgram(const QString &name);
QString sourcePath(const QString &relative);

// The history file of the test: history.sqlite in the folder, for this
// process and every program it starts (CONFDEV_HISTORY), never the user's own.
QString keepHistoryIn(const QString &folder);
// The environment confdevctl runs in: the test's own, with the history in
// the working folder unless the test keeps it elsewhere, and the per-user
// folder (XDG_DATA_HOME) always there.
QProcessEnvironment ctlEnvironment(const QString &workingFolder);

// A pair of connected pseudo-terminals made by socat; each end is reachable
// under a stable path inside a temporary folder.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isReady() const { return ready; }
    QString first() const;
    QString second() const;
    // Tears the pair down: both ends see the line go away.
    void close();

private:
    QTemporaryDir folder;
    QProcess socat;
    bool ready = false;
};

// Collects every message logged while it lives, instead of printing it.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    struct Message
    {
        QtMsgType type;
        QString text;
    };
    QList<Message> messages() const;
    // Messages of that type whose text contains the fragment.
    int count(QtMsgType type, const QString &fragment) const;
    bool contains(const QString &fragment) const;
    void clear();

private:
    QtMessageHandler previous;
};

// VmRSS of this process, or of another by its id, from /proc, in kilobytes;
// -1 when unknown.
qint64 residentKilobytes();
qint64 residentKilobytesOf(qint64 processId);

// AddressSanitizer keeps freed memory in quarantine (256 MB by default) before
// reusing it, so resident memory grows by up to that much without any leak:
// memory bounds allow for it in the sanitizer build.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kQuarantineKilobytes = 256 * 1024;
#else
constexpr qint64 kQuarantineKilobytes = 0;
#endif

// A serial line to the module at that address, 8N1.
LinkTarget serialTarget(const QString &portName, int baud, int address);
// Sends the mode-switch command on a serial line (9600 8N1) as every serial
// opening does, and waits until it has left the line; false when the port
// would not open.
bool sendModeSwitch(const QString &portName, int baud = 9600, int address = 1);

// Starts a program on a segment of the private network (scripts/on-segment).
void startOnSegment(QProcess &process, const QString &program, const QStringList &arguments, int segment = 1);

} // namespace TestSupport
