/*
 * Gives the tests their shared plumbing: a history path for child programs, a record of logged
 * messages, a pair of linked pseudo-terminals, memory readings and program starts on a network
 * segment. A Qt message handler is a plain function without an object, so captured messages go to
 * one process-wide list behind a mutex, and a new capture begins by emptying it. PtyPair starts
 * socat, polls for its links and terminates it again; its ready flag is true only between a
 * successful constructor and close().
 */
#include "testsupport.h"

#include "prj/session/serialmodeswitch.h"

#include <QCoreApplication>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>

namespace TestSupport {

namespace {
const char kHistoryVariable[] = "CONFDEV_HISTORY";
const char kHistoryFile[] = "history.sqlite";
const char kDataHomeVariable[] = "XDG_DATA_HOME";

// Qt calls the handler on whichever thread logs, so both writing and reading the list take this
// lock.
QMutex capturedMutex;
QList<MessageCapture::Message> captured;

void captureHandler(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    QMutexLocker locker(&capturedMutex);
    captured.append({type, text});
}
} // namespace

QString keepHistoryIn(const QString &folder)
{
    const QString path = QDir(folder).filePath(QLatin1String(kHistoryFile));
    // Set in this process's own environment, so programs started later inherit it and
    // ctlEnvironment() finds it.
    qputenv(kHistoryVariable, QFile::encodeName(path));
    return path;
}

QProcessEnvironment ctlEnvironment(const QString &workingFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QDir folder(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder);
    // A path set by keepHistoryIn() wins. Otherwise the working folder /tmp/x gives
    // /tmp/x/history.sqlite.
    if (!environment.contains(QLatin1String(kHistoryVariable))) {
        environment.insert(QLatin1String(kHistoryVariable),
                           folder.absoluteFilePath(QLatin1String(kHistoryFile)));
    }
    // The per-user folder (the outbox for a history server) is the run's
    // own too: nothing one test leaves there reaches the next.
    environment.insert(QLatin1String(kDataHomeVariable), folder.absoluteFilePath(QStringLiteral("data")));
    return environment;
}

MessageCapture::MessageCapture()
{
    clear();
    previous = qInstallMessageHandler(captureHandler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous);
}

QList<MessageCapture::Message> MessageCapture::messages() const
{
    // Copied under the lock, so count() and contains() walk a snapshot while other threads go on
    // logging.
    QMutexLocker locker(&capturedMutex);
    return captured;
}

int MessageCapture::count(QtMsgType type, const QString &fragment) const
{
    int n = 0;
    for (const Message &message : messages()) {
        n += message.type == type && message.text.contains(fragment) ? 1 : 0;
    }
    return n;
}

bool MessageCapture::contains(const QString &fragment) const
{
    for (const Message &message : messages()) {
        if (message.text.contains(fragment)) {
            return true;
        }
    }
    return false;
}

void MessageCapture::clear()
{
    QMutexLocker locker(&capturedMutex);
    captured.clear();
}

QString builtProgram(const QString &name)
{
    return QStringLiteral(CONFDEV_BINARY_DIR "/") + name;
}

QString sourcePath(const QString &relative)
{
    return QStringLiteral(CONFDEV_SOURCE_DIR "/") + relative;
}

PtyPair::PtyPair()
{
    socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + first(),
                                          QStringLiteral("pty,raw,echo=0,link=") + second()});
    if (!socat.waitForStarted(5000)) {
        return;
    }
    // waitForStarted() says only that the process runs; the links appear later. If they never do,
    // ready stays false.
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(first()) && QFileInfo::exists(second())) {
            ready = true;
            return;
        }
        QThread::msleep(10);
    }
}

PtyPair::~PtyPair()
{
    close();
}

QString PtyPair::first() const
{
    return folder.filePath(QStringLiteral("ttyA"));
}

QString PtyPair::second() const
{
    return folder.filePath(QStringLiteral("ttyB"));
}

void PtyPair::close()
{
    // The state check lets the destructor run after a test has already closed the pair. kill()
    // follows only when terminate() has had no effect for 2 s.
    if (socat.state() != QProcess::NotRunning) {
        socat.terminate();
        if (!socat.waitForFinished(2000)) {
            socat.kill();
            socat.waitForFinished(2000);
        }
    }
    ready = false;
}

qint64 residentKilobytes()
{
    return residentKilobytesOf(QCoreApplication::applicationPid());
}

qint64 residentKilobytesOf(qint64 processId)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processId));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // Files in /proc report a size of 0, so the text is read in one go.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // From "VmRSS:   5120 kB", mid(6) drops the label and the first word left gives 5120.
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

LinkTarget serialTarget(const QString &portName, int baud, int address)
{
    LinkTarget target;
    target.transport = Transport::Serial;
    target.portName = portName;
    target.baud = baud;
    target.address = address;
    return target;
}

bool sendModeSwitch(const QString &portName, int baud, int address)
{
    SerialModeSwitch modeSwitch;
    // Both spies exist before start(), so a signal emitted inside it is counted too.
    QSignalSpy finished(&modeSwitch, &SerialModeSwitch::finished);
    QSignalSpy failed(&modeSwitch, &SerialModeSwitch::failed);
    modeSwitch.start(serialTarget(portName, baud, address));
    const int kMostWaitMs = 5000;
    // A finish already seen must not be waited for: wait() would look for another one.
    return failed.isEmpty() && (!finished.isEmpty() || finished.wait(kMostWaitMs));
}

void startOnSegment(QProcess &process, const QString &program, const QStringList &arguments, int segment)
{
    // The wrapper's own options come first, then the program with its arguments.
    QStringList all{QStringLiteral("--segment"), QString::number(segment), program};
    all += arguments;
    process.start(sourcePath(QStringLiteral("scripts/on-segment")), all);
}

} // namespace TestSupport
