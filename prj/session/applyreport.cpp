/*
 * Judges a finished apply: both verdicts scan the blocks, then the restart. A mismatch spoils only
 * allWentThrough; a skipped restart spoils neither.
 */
#include "applyreport.h"

bool ApplyReport::allWentThrough() const
{
    for (const Block &block : blocks) {
        if (block.outcome == Outcome::Mismatch || block.outcome == Outcome::Failed) {
            return false;
        }
    }
    return restart != RestartOutcome::Failed;
}

bool ApplyReport::anyFailed() const
{
    for (const Block &block : blocks) {
        if (block.outcome == Outcome::Failed) {
            return true;
        }
    }
    return restart == RestartOutcome::Failed;
}
