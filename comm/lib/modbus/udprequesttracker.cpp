/*
 * Matches replies to outstanding requests by uid, device, direction, start and count. track files
 * the send time under that key, or opens a search for the all-ones uid; accept uses up a waiting
 * send time or, failing that, marks the module in a matching search. Ages are measured on one
 * clock started in the constructor, and no timer removes what is over: later calls clear it when
 * they meet it. Separately, noteAnswer collects the local addresses that addressesOf returns.
 */
#include "udprequesttracker.h"

bool UdpRequestTracker::Exchange::operator==(const Exchange &other) const
{
    return devId == other.devId && direction == other.direction && start == other.start &&
           count == other.count;
}

bool UdpRequestTracker::RequestKey::operator==(const RequestKey &other) const
{
    return exchange == other.exchange && uid == other.uid;
}

uint qHash(const UdpRequestTracker::RequestKey &key, uint seed)
{
    // The four fields get bits of their own, so different exchanges never pack to the same number:
    // device 1, read, start 0xA000, count 35 gives 0x0101A0000023.
    const quint64 exchange = static_cast<quint64>(key.exchange.devId) << 40 |
                             static_cast<quint64>(key.exchange.direction) << 32 |
                             static_cast<quint64>(key.exchange.start) << 16 | key.exchange.count;
    return qHash(key.uid, seed) ^ qHash(exchange, seed);
}

UdpRequestTracker::UdpRequestTracker(int replyWaitMs) : replyWaitMs(replyWaitMs)
{
    clock.start();
}

bool UdpRequestTracker::isAllModules(const QString &uid)
{
    return uid.compare(QLatin1String(kAllModules), Qt::CaseInsensitive) == 0;
}

UdpRequestTracker::Exchange UdpRequestTracker::exchangeOf(const Request &request)
{
    return {request.devId, static_cast<quint8>(request.direction), request.start, request.count};
}

UdpRequestTracker::Exchange UdpRequestTracker::exchangeOf(const MB_DATA &record)
{
    return {record.devId, static_cast<quint8>(record.rw),
            static_cast<quint16>(record.dataUnit.startAddress()),
            static_cast<quint16>(record.dataUnit.valueCount())};
}

bool UdpRequestTracker::isOver(qint64 sentAtMs) const
{
    return clock.elapsed() - sentAtMs >= replyWaitMs;
}

bool UdpRequestTracker::track(const Request &request)
{
    if (isAllModules(request.uid)) {
        trackSearch(exchangeOf(request));
        return true;
    }
    // waitingCount counts send times, not keys, so repeats of one request fill the cap too. The
    // whole table is swept only once the cap is reached.
    if (waitingCount >= kMaxOutstandingRequests) {
        dropOverRequests();
        if (waitingCount >= kMaxOutstandingRequests) {
            return false;
        }
    }
    waiting[RequestKey{request.uid.toLower(), exchangeOf(request)}].append(clock.elapsed());
    ++waitingCount;
    return true;
}

// A new search makes the oldest one give way rather than being refused: the
// latest search is the one whose answers the user waits for.
void UdpRequestTracker::trackSearch(const Exchange &exchange)
{
    while (!searches.isEmpty() && isOver(searches.first().sentAtMs)) {
        searches.removeFirst();
    }
    if (searches.size() >= kMaxOutstandingSearches) {
        searches.removeFirst();
    }
    searches.append(Search{exchange, clock.elapsed(), {}});
}

bool UdpRequestTracker::accept(const MB_DATA &record, const QString &uid)
{
    const Exchange exchange = exchangeOf(record);
    // A request to this very module is used up before a search is tried, so the search can still
    // take another answer from it. The uid is compared as given and has to be lower case, as track
    // stores it.
    return acceptAnswer(RequestKey{uid, exchange}) || acceptSearchAnswer(exchange, uid);
}

bool UdpRequestTracker::acceptAnswer(const RequestKey &key)
{
    const auto found = waiting.find(key);
    if (found == waiting.end()) {
        return false;
    }
    QVector<qint64> &sentTimes = found.value();
    // Send times are in order, so those that are over sit at the front. With a wait of 5000 and
    // requests sent at 0 and 3000, an answer at 5200 discards the first, uses up the second and
    // lowers waitingCount by two.
    while (!sentTimes.isEmpty() && isOver(sentTimes.first())) {
        sentTimes.removeFirst();
        --waitingCount;
    }
    const bool answered = !sentTimes.isEmpty();
    if (answered) {
        sentTimes.removeFirst();
        --waitingCount;
    }
    if (sentTimes.isEmpty()) {
        waiting.erase(found);
    }
    return answered;
}

bool UdpRequestTracker::acceptSearchAnswer(const Exchange &exchange, const QString &uid)
{
    for (Search &search : searches) {
        // If two equal searches are open, a module's second answer counts for the later one and
        // its third is refused.
        if (isOver(search.sentAtMs) || !(search.exchange == exchange) || search.answered.contains(uid) ||
            search.answered.size() >= kMaxModulesPerSearch) {
            continue;
        }
        search.answered.insert(uid);
        return true;
    }
    return false;
}

void UdpRequestTracker::dropOverRequests()
{
    for (auto it = waiting.begin(); it != waiting.end();) {
        QVector<qint64> &sentTimes = it.value();
        while (!sentTimes.isEmpty() && isOver(sentTimes.first())) {
            sentTimes.removeFirst();
            --waitingCount;
        }
        if (sentTimes.isEmpty()) {
            it = waiting.erase(it);
        } else {
            ++it;
        }
    }
}

void UdpRequestTracker::noteAnswer(const QString &uid, const QHostAddress &localAddress)
{
    if (isAllModules(uid)) {
        return;
    }
    auto found = knownModules.find(uid);
    if (found == knownModules.end()) {
        // The module heard from longest ago gives way: a flood of answers to
        // a search must not leave the modules answering after it unrouted.
        if (knownModules.size() >= kMaxKnownModules) {
            knownModules.remove(knownOrder.dequeue());
        }
        found = knownModules.insert(uid, {});
        // Queued only on insertion, so knownOrder holds each known uid once and dequeue always
        // names an entry of knownModules. Later answers do not move a uid back.
        knownOrder.enqueue(uid);
    }
    if (!found.value().contains(localAddress)) {
        found.value().append(localAddress);
    }
}

QList<QHostAddress> UdpRequestTracker::addressesOf(const QString &uid) const
{
    return knownModules.value(uid.toLower());
}

void UdpRequestTracker::forget()
{
    waiting.clear();
    // Has to be reset together with waiting, or the cap would go on counting requests that are
    // gone.
    waitingCount = 0;
    searches.clear();
    knownModules.clear();
    knownOrder.clear();
}
