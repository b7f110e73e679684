/*
 * Tracks one write or restart as a small state machine fed with device results. From Waiting,
 * take() works through the expected requests until the last one is answered; a write then goes to
 * ReadBackDue and a restart to Restarted, or either to Failed. From ReadBackDue, the block read
 * back decides between Verified and Mismatch.
 */
#include "writefollower.h"

WriteFollower::WriteFollower(ConfigBlock block, const ModuleConfig &written, const ExpectedResults &write,
                             const ExpectedResults &read)
    : write(true), writtenBlock(block), writtenConfig(written), requested(write), readBack(read)
{
}

WriteFollower WriteFollower::restart(const ExpectedResults &command)
{
    WriteFollower follower;
    follower.requested = command;
    return follower;
}

bool WriteFollower::awaits(const DeviceResult &result) const
{
    if (current == State::Waiting) {
        return requested.positionOf(result, answered) >= 0;
    }
    return current == State::ReadBackDue && readBack.positionOf(result, 0) >= 0;
}

// A later result also closes a step whose own answer never came.
WriteFollower::State WriteFollower::take(const DeviceResult &result)
{
    if (current == State::ReadBackDue) {
        return readBack.positionOf(result, 0) >= 0 ? compare(result) : current;
    }
    const int position = current == State::Waiting ? requested.positionOf(result, answered) : -1;
    if (position < 0) {
        return current;
    }
    // With two requests expected, a match at position 1 while answered is still 0 sets answered to
    // 2, which ends the wait.
    answered = position + 1;
    // An error does not end the wait by itself: the remaining answers are still taken, so they are
    // not left over for another follower.
    if (result.err != 0) {
        fail(stepAt(position), result.err);
    }
    if (answered < requested.size()) {
        return current;
    }
    return finishWriting();
}

WriteFollower::State WriteFollower::takeReadBack(const ModuleConfig &foundConfig)
{
    found = ConfigDiff::compareBlock(writtenConfig, foundConfig, writtenBlock);
    current = found.isEmpty() ? State::Verified : State::Mismatch;
    return current;
}

WriteFollower::Step WriteFollower::stepAt(int position) const
{
    if (!write) {
        return Step::Restart;
    }
    // The commit is recognised by being last in the expected results, so their order matters.
    return position == requested.size() - 1 ? Step::Commit : Step::Write;
}

void WriteFollower::fail(Step step, int code)
{
    // The first error is kept; later ones may merely follow from it.
    if (!failed) {
        failed = true;
        firstFailure = Failure{step, code};
    }
}

WriteFollower::State WriteFollower::finishWriting()
{
    if (failed) {
        current = State::Failed;
    } else {
        current = write ? State::ReadBackDue : State::Restarted;
    }
    return current;
}

WriteFollower::State WriteFollower::compare(const DeviceResult &result)
{
    if (result.err != 0) {
        fail(Step::ReadBack, result.err);
        current = State::Failed;
        return current;
    }
    // Starts from what was written, so that the result has to supply just the block under
    // comparison.
    ModuleConfig foundConfig = writtenConfig;
    result.storeIn(writtenBlock, &foundConfig);
    return takeReadBack(foundConfig);
}
