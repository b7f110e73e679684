/*
 * Finds modules in two steps: a read sent to all, then a read to each uid that answered. start()
 * resets the state and sends the first round, collect() tells first answers from confirmations,
 * and roundOver() sends the next round or goes on to the grace time. Every search that runs to its
 * end passes through finish(), which reports the confirmed modules and clears the candidates.
 */
#include "modulesearch.h"

#include "comm/lib/modbus/udprequesttracker.h"
#include "llog.h"
#include "prj/modbus/udpmbfunction.h"

#include <algorithm>

namespace {
const char kLogLabel[] = "ModuleSearch";
} // namespace

ModuleSearch::ModuleSearch(UdPMbFunction *function, QObject *parent) : QObject(parent), function(function)
{
    wait.setSingleShot(true);
    wait.setTimerType(Qt::PreciseTimer);
    connect(&wait, &QTimer::timeout, this, &ModuleSearch::roundOver);
    grace.setSingleShot(true);
    grace.setTimerType(Qt::PreciseTimer);
    grace.setInterval(kConfirmGraceMs);
    connect(&grace, &QTimer::timeout, this, &ModuleSearch::finish);
    connect(function, &VirMbFunction::sigMbRwAnalysisFinish, this,
            [this](int err, VirMbFunction::EFUNC func, void *pData, const QString &) {
                collect(err, func, pData);
            });
}

void ModuleSearch::start(int waitMs, int rounds)
{
    candidates.clear();
    confirmedCount = 0;
    unconfirmedCount = 0;
    unaddressable.clear();
    // At least one round is sent, even for 0 or a negative count. sendRound() takes one off before
    // sending, so with 3 the timer finds 2, 1 and then 0 left, and its third expiry ends the
    // rounds.
    roundsLeft = qMax(1, rounds);
    wait.setInterval(waitMs);
    searching = true;
    inGrace = false;
    sendRound();
}

void ModuleSearch::sendRound()
{
    --roundsLeft;
    // Each round draws a new first answer from a uid. Were the set kept from the round before,
    // that answer would pass for a reply to the direct read and confirm the uid without one.
    answeredThisRound.clear();
    LOG_INFO(kLogLabel) << "search round, rounds left" << roundsLeft;
    function->searchDevByEth(QLatin1String(UdpRequestTracker::kAllModules));
    wait.start();
}

void ModuleSearch::roundOver()
{
    if (roundsLeft > 0) {
        sendRound();
        return;
    }
    // With no answer outstanding the grace time is skipped; this covers a search nobody answered
    // too, as 0 equals 0.
    if (confirmedCount == candidates.size()) {
        finish();
        return;
    }
    inGrace = true;
    askAgainUnconfirmed();
    grace.start();
}

// A read lost on its way gets a second chance; a made-up uid stays silent.
void ModuleSearch::askAgainUnconfirmed()
{
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
        if (!it.value().confirmed) {
            function->readDevCommData(it.key());
        }
    }
}

void ModuleSearch::finish()
{
    // confirm() can end the search while the grace timer still runs; left running, it would call
    // this again and emit a second result.
    wait.stop();
    grace.stop();
    searching = false;
    inGrace = false;
    QVector<ModuleConfig::Device> modules;
    modules.reserve(confirmedCount);
    for (const Candidate &candidate : qAsConst(candidates)) {
        if (candidate.confirmed) {
            modules.append(candidate.device);
        }
    }
    // The hash gives its entries in no fixed order, so the list is sorted to come out the same
    // each time.
    std::sort(modules.begin(), modules.end(),
              [](const ModuleConfig::Device &a, const ModuleConfig::Device &b) { return a.uid < b.uid; });
    unconfirmedCount = candidates.size() - confirmedCount;
    candidates.clear();
    answeredThisRound.clear();
    LOG_INFO(kLogLabel) << "search over, modules" << modules.size() << "unconfirmed" << unconfirmedCount;
    emit finished(modules);
}

void ModuleSearch::collect(int err, int func, void *pData)
{
    if (!searching || err != 0 || func != VirMbFunction::R_DEV_COMM_DATA_A000_V1 || !pData) {
        return;
    }
    const ModuleConfig::Device device = ModuleConfig::deviceFrom(*static_cast<DEV_COMM_DATA_A000 *>(pData));
    // These modules share one uid, so the MAC tells them apart, and one that answers in several
    // rounds is counted once.
    if (UdpRequestTracker::isAllModules(device.uid)) {
        unaddressable.insert(device.mac);
        return;
    }
    const auto found = candidates.find(device.uid);
    // The first device information of a round from a uid answers the search;
    // a further one answers our own read (the request tracker lets each uid
    // answer a search once).
    if (found != candidates.end() && answeredThisRound.contains(device.uid)) {
        confirm(found.value(), device);
        return;
    }
    // A new uid is not taken in during the grace time: it would raise the number of candidates and
    // hold back the early end in confirm().
    if (found == candidates.end() && inGrace) {
        return;
    }
    searchAnswered(device);
}

void ModuleSearch::searchAnswered(const ModuleConfig::Device &device)
{
    auto found = candidates.find(device.uid);
    if (found == candidates.end()) {
        // The limit stops new uids only; those already tracked still get their reads.
        if (candidates.size() >= kMaxCandidates) {
            return;
        }
        found = candidates.insert(device.uid, Candidate{device, false});
    }
    answeredThisRound.insert(device.uid);
    if (!found.value().confirmed) {
        function->readDevCommData(device.uid);
    }
}

void ModuleSearch::confirm(Candidate &candidate, const ModuleConfig::Device &device)
{
    // Newer data replaces the stored record even for a confirmed uid, but the count rises once per
    // uid. That keeps the comparison with candidates.size() a true test for being done.
    candidate.device = device;
    if (candidate.confirmed) {
        return;
    }
    candidate.confirmed = true;
    ++confirmedCount;
    // While rounds are running the search goes on even if all are confirmed, as more modules may
    // answer. finish() clears candidates and with them the entry candidate refers to, so nothing
    // may use it after this call.
    if (inGrace && confirmedCount == candidates.size()) {
        finish();
    }
}
