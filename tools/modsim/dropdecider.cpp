/*
 * Combines the silent fault with a seeded random share.
 */
#include "dropdecider.h"

DropDecider::DropDecider(const FaultSettings &faults, quint64 seed)
    : silent(faults.silent), share(faults.dropShare), random(seed, 0xD809ull)
{
}

bool DropDecider::shouldDrop()
{
    if (silent) {
        return true;
    }
    // A zero share draws no random number.
    return share > 0.0 && random.unit() < share;
}
