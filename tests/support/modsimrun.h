#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// One modsim process for a test, with its journal in a temporary folder.
class ModsimRun
{
public:
    ModsimRun();
    ~ModsimRun();
    ModsimRun(const ModsimRun &) = delete;
    ModsimRun &operator=(const ModsimRun &) = delete;

    // Starts modsim with the arguments and --journal, here (segment 0) or on a
    // segment of the private network, and waits for its "ready" line.
    bool start(const QStringList &arguments, int segment = 0);
    void stop();
    // Ends modsim at once, without a word, as a module that loses its power.
    void kill();
    bool isRunning() const { return process.state() == QProcess::Running; }
    // Waits for modsim to end on its own; its exit code, or -1 if it is still running.
    int waitForExit(int timeoutMs);
    QString output() const { return collected; }

    QString journalPath() const;
    QList<QJsonObject> journal() const { return journalAt(journalPath()); }
    // The lines of a journal file, of this run or of a modsim started elsewhere.
    static QList<QJsonObject> journalAt(const QString &path);
    // Lines whose key has that value, in order.
    QList<QJsonObject> journalWhere(const QString &key, const QString &value) const;
    // Waits (event loop running) until the journal holds a line that satisfies the test.
    bool waitForJournal(const std::function<bool(const QJsonObject &)> &test, int timeoutMs = 5000) const;

    // The modules modsim --list reports for these arguments.
    static QList<QJsonObject> listModules(const QStringList &arguments);

private:
    QTemporaryDir folder;
    QProcess process;
    QString collected;
};
