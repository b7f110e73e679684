/*
 * Asks modsim which modules a count and a seed give, keeps their uids, then runs the same modules
 * on the network; the step that fails leaves its reason in problem.
 */
#include "udpmodules.h"

bool UdpModules::start(int count, int seed, const QStringList &extra, int segment)
{
    // Shared by the listing and the run, so both describe the same modules.
    const QStringList identity{QStringLiteral("--modules"), QString::number(count), QStringLiteral("--seed"),
                               QString::number(seed)};
    listed.clear();
    for (const QJsonObject &module : ModsimRun::listModules(identity + extra)) {
        listed << module.value(QStringLiteral("uid")).toString();
    }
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
