#pragma once

#include "prj/document/configblock.h"
#include "prj/document/moduleconfig.h"
#include "prj/session/modulechannel.h"
#include "prj/session/writefollower.h"

// The requests of a module's blocks as the device functions make them: a
// read of a block, a write of a block (its commit follows, as the window's
// writes do), the device information, a restart.
class BlockRequests
{
public:
    static ModuleChannel::Request deviceInformation();
    static ModuleChannel::Request read(ConfigBlock block);
    // The block's record from the configuration, in the form the encoders take.
    static ModuleChannel::Request write(ConfigBlock block, const ModuleConfig &config);
    static ModuleChannel::Request restart();

    // What the module's answers to write(block, config) and to restart()
    // are judged by.
    static WriteFollower followWrite(ConfigBlock block, const ModuleConfig &config);
    static WriteFollower followRestart();
};
