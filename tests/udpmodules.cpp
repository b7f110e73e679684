#include "udpmodules.h"

#include "testsupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
const int kStartTimeoutMs = 15000;

QStringList listUids(const QStringList &arguments, QString *problem)
{
    QProcess lister;
    lister.start(TestSupport::builtProgram(QStringLiteral("modsim")),
                 QStringList{QStringLiteral("--list")} + arguments);
    if (!lister.waitForFinished(kStartTimeoutMs) || lister.exitCode() != 0) {
        *problem =
            QStringLiteral("modsim --list failed: ") + QString::fromLocal8Bit(lister.readAllStandardError());
        return {};
    }
    QStringList uids;
    const QList<QByteArray> rows = lister.readAllStandardOutput().split('\n');
    for (const QByteArray &row : rows) {
        if (!row.trimmed().isEmpty()) {
            uids << QJsonDocument::fromJson(row).object().value(QStringLiteral("uid")).toString();
        }
    }
    return uids;
}
} // namespace

UdpModules::~UdpModules()
{
    stop();
}

bool UdpModules::start(int count, int seed, const QStringList &extra, int segment)
{
    const QStringList identity{QStringLiteral("--modules"), QString::number(count), QStringLiteral("--seed"),
                               QString::number(seed)};
    listed = listUids(identity + extra, &problem);
    if (listed.size() != count) {
        return false;
    }
    const QStringList arguments = QStringList{QStringLiteral("--udp"), QStringLiteral("--journal"),
                                              folder.filePath(QStringLiteral("journal.jsonl"))} +
                                  identity + extra;
    TestSupport::startOnSegment(process, TestSupport::builtProgram(QStringLiteral("modsim")), arguments,
                                segment);
    QByteArray said;
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!said.contains("ready ") && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        said += process.readAllStandardOutput();
    }
    if (!said.contains("ready ")) {
        problem =
            QStringLiteral("modsim did not start: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

void UdpModules::stop()
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QList<QJsonObject> UdpModules::journal() const
{
    QList<QJsonObject> result;
    QFile file(folder.filePath(QStringLiteral("journal.jsonl")));
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    // A line still being written has no newline yet; it is read next time.
    const QList<QByteArray> rows = file.readAll().split('\n');
    for (int k = 0; k + 1 < rows.size(); ++k) {
        result << QJsonDocument::fromJson(rows.at(k)).object();
    }
    return result;
}

QList<QJsonObject> UdpModules::lines(const QString &key, const QString &value) const
{
    QList<QJsonObject> result;
    for (const QJsonObject &line : journal()) {
        if (line.value(key).toString() == value) {
            result << line;
        }
    }
    return result;
}

QString describeExchange(const QJsonObject &line)
{
    QStringList values;
    for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
        values << QString::number(value.toInt(), 16);
    }
    return QStringLiteral("fc%1 start%2 count%3 values[%4]")
        .arg(line.value(QStringLiteral("function")).toInt())
        .arg(line.value(QStringLiteral("start")).toInt(), 0, 16)
        .arg(line.value(QStringLiteral("count")).toInt())
        .arg(values.join(QLatin1Char(',')));
}
