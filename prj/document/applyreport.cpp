/*
 * Sums up the block outcomes and the restart outcome of an apply, and gives each block outcome its
 * display text.
 */
#include "applyreport.h"

bool ApplyReport::allWentThrough() const
{
    for (const Block &block : blocks) {
        // A mismatch counts here but not in anyFailed(), so a report can be false for both.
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

QString ApplyReport::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Unchanged:
        return QStringLiteral("unchanged");
    case Outcome::Verified:
        return QStringLiteral("written and verified");
    case Outcome::Mismatch:
        return QStringLiteral("written but MISMATCH");
    case Outcome::Failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enum; leaving out a default lets compilers warn about an
    // unhandled outcome.
    return QString();
}
