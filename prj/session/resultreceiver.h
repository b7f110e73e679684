#pragma once

struct DeviceResult;

// What the router hands a module's results to. The router knows nothing
// else of whoever waits for them.
class ResultReceiver
{
public:
    virtual ~ResultReceiver() = default;

    // A result for this module.
    virtual void deliver(const DeviceResult &result) = 0;
    // An exchange with this module ended.
    virtual void exchangeEnded() = 0;
};
