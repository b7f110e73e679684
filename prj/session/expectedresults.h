#pragma once

#include "prj/modbus/virmbfunction.h"
#include "prj/session/deviceresult.h"

#include <QVector>

// The results one request of the device functions ends with, in the order
// the module gives them: a block's read, a write and its commit, a restart.
struct ExpectedResults
{
    QVector<VirMbFunction::EFUNC> functions;
    // A command-register result counts only when it carries this word: the
    // commit of one write is not the restart queued behind it.
    quint16 commandWord = 0;

    // Where the result stands among the functions from `from` on, -1 when it
    // is none of them. A failed exchange may come back without any word: it
    // counts where its function is expected.
    int positionOf(const DeviceResult &result, int from = 0) const;
    int size() const { return functions.size(); }
};
