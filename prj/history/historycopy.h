#pragma once

#include "prj/history/historyfailure.h"
#include "prj/history/historyfilter.h"

#include <QString>

// Copies the rows of one history into another (a laptop's file into the
// team's server, say), each with its row id: a row the target already
// holds is left as it is, so a copy made twice adds nothing the second
// time. The source is only read, never created, converted or locked.
class HistoryCopy
{
public:
    struct Result
    {
        bool done = false;
        int rows = 0;           // the source's rows the filter selects
        int added = 0;          // those the target did not hold yet
        HistoryFailure failure; // the source's or the target's, when not done
    };

    // Locations as HistoryLocation resolves them.
    static Result copy(const QString &source, const QString &target, const HistoryFilter &filter);
    // Both name one history: the same file however it is written, or the
    // same database on the same server whoever connects to it.
    static bool isSameHistory(const QString &first, const QString &second);
};
