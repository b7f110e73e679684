#pragma once

#include "prj/document/configblock.h"
#include "prj/document/configdiff.h"
#include "prj/document/moduleconfig.h"
#include "prj/session/deviceresult.h"
#include "prj/session/expectedresults.h"

#include <QVector>

// What a module's answers say about one write: the block's own result, then
// the commit that always follows it (known by its command word), then the
// block read back and compared field by field with what was written. A
// restart is followed the same way: its command alone. The results of one
// module come in the order their requests went, so whoever holds several of
// these gives each result to the oldest that awaits it.
class WriteFollower
{
public:
    enum class Step { Write, Commit, ReadBack, Restart };
    enum class State {
        Waiting,     // for the write's, the commit's or the restart's result
        ReadBackDue, // written and committed: the block is to be read back
        Failed,      // a step answered with an error
        Restarted,
        Verified, // read back, every field as written
        Mismatch, // read back, some field differs
    };
    struct Failure
    {
        Step step = Step::Write;
        int code = 0;
    };

    // A block's write: `write` its result and its commit's, `read` the read
    // that checks it.
    WriteFollower(ConfigBlock block, const ModuleConfig &written, const ExpectedResults &write,
                  const ExpectedResults &read);
    static WriteFollower restart(const ExpectedResults &command);

    bool awaits(const DeviceResult &result) const;
    // A result it awaits; the state it leaves the write in.
    State take(const DeviceResult &result);
    // The block as read back by other means, compared as a read's result is.
    State takeReadBack(const ModuleConfig &found);

    State state() const { return current; }
    bool isWrite() const { return write; }
    ConfigBlock block() const { return writtenBlock; }
    const ModuleConfig &written() const { return writtenConfig; }
    // Set from the first step that answered with an error, though the write
    // still waits for its commit's answer.
    bool hasFailed() const { return failed; }
    Failure failure() const { return firstFailure; }
    // After a read-back: the differences from what was written (none when verified).
    const QVector<ConfigDiff::Difference> &differences() const { return found; }

private:
    WriteFollower() = default;
    Step stepAt(int position) const;
    void fail(Step step, int code);
    State finishWriting();
    State compare(const DeviceResult &result);

    bool write = false;
    ConfigBlock writtenBlock = ConfigBlock::Uart;
    ModuleConfig writtenConfig;
    ExpectedResults requested;
    ExpectedResults readBack;
    int answered = 0;
    State current = State::Waiting;
    bool failed = false;
    Failure firstFailure;
    QVector<ConfigDiff::Difference> found;
};
