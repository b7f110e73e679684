/*
 * Finds a result's place by function code, and for a command-register write also by its word,
 * unless that word is 0.
 */
#include "expectedresults.h"

int ExpectedResults::positionOf(const DeviceResult &result, int from) const
{
    for (int position = from; position < functions.size(); ++position) {
        if (functions.at(position) != result.func) {
            continue;
        }
        const bool carriesWord = result.func == VirMbFunction::W_DEV_CMD_V1 && result.commandWord != 0;
        if (!carriesWord || result.commandWord == commandWord) {
            return position;
        }
    }
    return -1;
}
