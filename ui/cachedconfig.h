#pragma once

#include "devconfdata.h"
#include "prj/document/moduleconfig.h"

// Between the window's cache of a module and configuration documents, both
// ways, so the window and the configuration layer see the same values.

// The window's cache of one module as a configuration document: the
// identity it announced and the blocks its interface mask carries, with the
// values as last read (or as the window last wrote them). Blocks the module
// does not announce are absent, so nothing unread passes for a value.
ModuleConfig cachedConfig(const DEV_CONF_DATA &entry);

// The same with only the blocks the module has answered a read of: what a
// file may give as the module's values.
ModuleConfig readConfig(const DEV_CONF_DATA &entry);

// What a document says the module now holds, into its cache entry: the
// blocks the document carries; the others keep what the cache had.
void storeInCache(const ModuleConfig &config, DEV_CONF_DATA *entry);
