#pragma once

#include "faultsettings.h"
#include "seededrandom.h"

// Decides which accepted requests a faulty module ignores: every one when it
// is silent, a seeded share otherwise, so a run can be repeated exactly.
class DropDecider
{
public:
    DropDecider(const FaultSettings &faults, quint64 seed);

    bool shouldDrop();

private:
    bool silent;
    double share;
    SeededRandom random;
};
