#pragma once

#include "prj/document/configblock.h"
#include "prj/document/configdiff.h"
#include "prj/session/exchangefailure.h"

#include <QString>
#include <QVector>

// What applying a configuration did, block by block, and the restart.
struct ApplyReport
{
    enum class Outcome {
        Unchanged, // the module already held it: nothing written
        Verified,  // written, committed, read back equal
        Mismatch,  // written and committed, but the read-back differs
        Failed,    // the write or its read-back did not go through
    };
    enum class RestartOutcome { NotAsked, Done, Skipped, Failed };

    struct Block
    {
        ConfigBlock block = ConfigBlock::Uart;
        Outcome outcome = Outcome::Unchanged;
        // Mismatch: wanted (left) against found (right).
        QVector<ConfigDiff::Difference> mismatches;
        // Failed: why, and whether the write went through and only its read-back failed.
        ExchangeFailure failure;
        bool failedOnReadBack = false;
    };

    QVector<Block> blocks;
    RestartOutcome restart = RestartOutcome::NotAsked;
    ExchangeFailure restartFailure; // RestartOutcome::Failed

    bool allWentThrough() const;
    bool anyFailed() const;
};
