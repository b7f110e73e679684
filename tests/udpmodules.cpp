/*
 * Runs modsim twice with the same identity options, first to list the modules and then to serve
 * them over UDP, so the uids kept belong to the modules that answer. describeExchange turns a
 * journal line into short text.
 */
#include "udpmodules.h"

#include <QJsonArray>

bool UdpModules::start(int count, int seed, const QStringList &extra, int segment)
{
    const QStringList identity{QStringLiteral("--modules"), QString::number(count), QStringLiteral("--seed"),
                               QString::number(seed)};
    listed.clear();
    for (const QJsonObject &module : ModsimRun::listModules(identity + extra)) {
        listed << module.value(QStringLiteral("uid")).toString();
    }
    // A failed or partial listing ends here, before the UDP run is started.
    if (listed.size() != count) {
        problem = QStringLiteral("modsim --list gave %1 modules, not %2").arg(listed.size()).arg(count);
        return false;
    }
    if (!run.start(QStringList{QStringLiteral("--udp")} + identity + extra, segment)) {
        problem = QStringLiteral("modsim did not start: ") + run.output();
        return false;
    }
    return true;
}

QString describeExchange(const QJsonObject &line)
{
    QStringList values;
    for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
        values << QString::number(value.toInt(), 16);
    }
    // Start and values print as bare hex, function and count as decimal: start 41216 becomes
    // starta100.
    return QStringLiteral("fc%1 start%2 count%3 values[%4]")
        .arg(line.value(QStringLiteral("function")).toInt())
        .arg(line.value(QStringLiteral("start")).toInt(), 0, 16)
        .arg(line.value(QStringLiteral("count")).toInt())
        .arg(values.join(QLatin1Char(',')));
}
