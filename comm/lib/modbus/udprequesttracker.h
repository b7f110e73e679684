#pragma once

#include "virmodbusport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QVector>

// What the UDP port has asked, and of whom. Modules are named by uid, not by
// address, so anybody on the segment can send a well-formed reply: a reply
// pair is believed only when it answers a request still waiting for it, as a
// resolver only takes the answers to its own queries. Everything an outsider
// can make this remember is capped.
class UdpRequestTracker
{
public:
    // How long a request waits for its answer. A module answers within a few
    // milliseconds; the answers of a thousand modules to one search take
    // about a second to arrive.
    static constexpr int kReplyWaitMs = 5000;
    // An installation may hold ten thousand modules on one segment (the most
    // the window lists), and each answer to a search is followed by up to
    // eight reads.
    static constexpr int kMaxModulesPerSearch = 10000;
    static constexpr int kMaxKnownModules = 10000;
    static constexpr int kMaxOutstandingRequests = 9 * kMaxModulesPerSearch;
    static constexpr int kMaxOutstandingSearches = 8;

    enum Direction { Write = 0, Read = 1 }; // the values of MB_DATA::rw

    struct Request
    {
        QString uid; // 24 lower-case hexadecimal digits; all ones: every module
        quint8 devId = 0;
        Direction direction = Read;
        quint16 start = 0;
        quint16 count = 0;
    };

    explicit UdpRequestTracker(int replyWaitMs = kReplyWaitMs);

    // Remembers a request as it goes out; false, and nothing remembered, when
    // too many requests are still waiting. A request to the all-ones uid is a
    // search: every module may answer it, each once.
    bool track(const Request &request);
    // True when the pair, from the module `uid`, answers a request that is
    // still waiting. An answered request is done with; a search stays open
    // for the other modules until its wait is over.
    bool accept(const MB_DATA &record, const QString &uid);
    // The module answered through the socket bound to that local address.
    // Beyond kMaxKnownModules, the module heard from first is forgotten.
    void noteAnswer(const QString &uid, const QHostAddress &localAddress);
    // The local addresses the module has answered through; empty for a
    // module never heard from.
    QList<QHostAddress> addressesOf(const QString &uid) const;
    // Every request, search and module is forgotten.
    void forget();

    // The uid every module answers to: the search's, and a read's of
    // whichever module a serial line has. No single module is named by it.
    static constexpr char kAllModules[] = "ffffffffffffffffffffffff";
    static bool isAllModules(const QString &uid);

private:
    struct Exchange
    {
        quint8 devId;
        quint8 direction;
        quint16 start;
        quint16 count;
        bool operator==(const Exchange &other) const;
    };
    struct RequestKey
    {
        QString uid;
        Exchange exchange;
        bool operator==(const RequestKey &other) const;
    };
    friend uint qHash(const RequestKey &key, uint seed);

    struct Search
    {
        Exchange exchange;
        qint64 sentAtMs;
        QSet<QString> answered;
    };

    static Exchange exchangeOf(const Request &request);
    static Exchange exchangeOf(const MB_DATA &record);
    bool isOver(qint64 sentAtMs) const;
    void trackSearch(const Exchange &exchange);
    bool acceptAnswer(const RequestKey &key);
    bool acceptSearchAnswer(const Exchange &exchange, const QString &uid);
    void dropOverRequests();

    int replyWaitMs;
    QElapsedTimer clock;
    // The times the requests with that key went out, oldest first.
    QHash<RequestKey, QVector<qint64>> waiting;
    int waitingCount = 0;
    QList<Search> searches; // oldest first
    QHash<QString, QList<QHostAddress>> knownModules;
    QQueue<QString> knownOrder; // the uids of knownModules, first heard first
};
