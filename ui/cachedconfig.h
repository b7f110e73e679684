#pragma once

#include "devconfdata.h"
#include "prj/config/moduleconfig.h"

// The window's cache of one module as a configuration document: the
// identity it announced and the blocks its interface mask carries, with the
// values as last read (or as the window last wrote them). Blocks the module
// does not announce are absent, so nothing unread passes for a value.
ModuleConfig cachedConfig(const DEV_CONF_DATA &entry);
