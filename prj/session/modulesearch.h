#pragma once

#include "prj/document/moduleconfig.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>

class UdPMbFunction;

// The Ethernet search: the device-information read to every module on the
// segment, answered by each of them, collected for a fixed wait. Several
// rounds (for lossy networks) are merged by uid. A module that reports the
// all-ones uid (its identity erased) cannot be addressed alone and is only
// counted.
//
// Anybody on the segment can answer a search, with as many made-up uids as
// he likes. So every uid that answers is asked for its device information
// once more, by its own uid, and only a uid that answers that read is a
// module: the others are counted. The read goes out as the answer comes,
// during the wait; after the last wait the answers still missing get one
// more read and a short grace, so the search ends within the waits plus the
// grace whatever the segment sends.
class ModuleSearch : public QObject
{
    Q_OBJECT

public:
    // How long a search waits for answers, on both faces unless told otherwise.
    static constexpr int kWaitMs = 1400;
    // After the last wait, for the answers to the reads still on their way.
    static constexpr int kConfirmGraceMs = 1000;
    // Uids a search keeps track of, whatever answers: the most the request
    // tracker lets answer one search.
    static constexpr int kMaxCandidates = 10000;

    explicit ModuleSearch(UdPMbFunction *function, QObject *parent = nullptr);

    void start(int waitMs, int rounds);

    // Modules (told apart by MAC) that answered with the all-ones uid.
    int withoutIdentity() const { return unaddressable.size(); }
    // Uids that answered the search but none of the reads to them.
    int unconfirmed() const { return unconfirmedCount; }

signals:
    // Sorted by uid; only the confirmed modules.
    void finished(const QVector<ModuleConfig::Device> &modules);

private:
    struct Candidate
    {
        ModuleConfig::Device device;
        bool confirmed = false;
    };

    void sendRound();
    void roundOver();
    void finish();
    void collect(int err, int func, void *pData);
    void searchAnswered(const ModuleConfig::Device &device);
    void confirm(Candidate &candidate, const ModuleConfig::Device &device);
    void askAgainUnconfirmed();

    UdPMbFunction *function;
    QTimer wait;
    QTimer grace;
    int roundsLeft = 0;
    bool searching = false;
    bool inGrace = false;
    QHash<QString, Candidate> candidates;
    int confirmedCount = 0;
    int unconfirmedCount = 0;
    // The uids whose answer to the search of this round has come: a
    // further device information of theirs answers our own read.
    QSet<QString> answeredThisRound;
    QSet<quint64> unaddressable;
};
