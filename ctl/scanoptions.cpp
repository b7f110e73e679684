/*
 * Registers and reads the options that shape a scan: wait, rounds, parallel reads and request
 * timing. take() checks each number against its limits and stores it in one result structure.
 */
#include "scanoptions.h"

#include "prj/session/linktarget.h"

namespace {

const int kMostWaitMs = 600000;
const int kMostRounds = 100;
const int kMostParallel = 1024;

} // namespace

void ScanOptions::addTo(CommandParser &command)
{
    command.addOptions({wait, rounds, parallel});
    timingOptions.addTimingTo(command);
}

bool ScanOptions::take(const CommandParser &command, QString *error)
{
    // Only the transport is set, so the timing is read for Ethernet in general, without any
    // particular module.
    LinkTarget segment;
    segment.transport = Transport::Ethernet;
    // Stops at the first bad value; a wait of 0 is allowed, but rounds and parallel reads start at
    // 1.
    return command.number(wait, 0, kMostWaitMs, &taken.waitMs, error) &&
           command.number(rounds, 1, kMostRounds, &taken.roundCount, error) &&
           command.number(parallel, 1, kMostParallel, &taken.parallelReads, error) &&
           timingOptions.readTiming(command, segment, &taken.requestTiming, error);
}
