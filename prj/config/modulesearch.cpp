/*
 * Runs a timed search in rounds. start() clears the old results; each round sends one read to the
 * all-F uid and starts the timer, and roundOver() either sends the next round or emits finished().
 * Answers arrive in between through the function object's signal and end up in collect().
 */
#include "modulesearch.h"

#include "llog.h"
#include "prj/modbus/udpmbfunction.h"

namespace {
const char kLogLabel[] = "ModuleSearch";
const char kAllModules[] = "FFFFFFFFFFFFFFFFFFFFFFFF";
} // namespace

ModuleSearch::ModuleSearch(UdPMbFunction *function, QObject *parent) : QObject(parent), function(function)
{
    // Without single shot the timer would fire again after the last round and emit finished()
    // repeatedly.
    wait.setSingleShot(true);
    connect(&wait, &QTimer::timeout, this, &ModuleSearch::roundOver);
    connect(function, &VirMbFunction::sigMbRwAnalysisFinish, this,
            [this](int err, VirMbFunction::EFUNC func, void *pData, const QString &) {
                collect(err, func, pData);
            });
}

void ModuleSearch::start(int waitMs, int rounds)
{
    found.clear();
    unaddressable.clear();
    roundsLeft = qMax(1, rounds);
    wait.setInterval(waitMs);
    searching = true;
    sendRound();
}

void ModuleSearch::sendRound()
{
    --roundsLeft;
    LOG_INFO(kLogLabel) << "search round, rounds left" << roundsLeft;
    function->searchDevByEth(QLatin1String(kAllModules));
    wait.start();
}

void ModuleSearch::roundOver()
{
    if (roundsLeft > 0) {
        sendRound();
        return;
    }
    // Cleared before the signal, so a slot may call start() again from finished().
    searching = false;
    LOG_INFO(kLogLabel) << "search over, modules" << found.size();
    emit finished(found.values().toVector());
}

void ModuleSearch::collect(int err, int func, void *pData)
{
    // The signal also carries other functions' results; the cast below depends on this func check.
    if (!searching || err != 0 || func != VirMbFunction::R_DEV_COMM_DATA_A000_V1 || !pData) {
        return;
    }
    const ModuleConfig::Device device = ModuleConfig::deviceFrom(*static_cast<DEV_COMM_DATA_A000 *>(pData));
    if (device.uid.compare(QLatin1String(kAllModules), Qt::CaseInsensitive) == 0) {
        unaddressable.insert(device.mac);
        return;
    }
    found.insert(device.uid, device);
}
