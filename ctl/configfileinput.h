#pragma once

#include "prj/document/moduleconfig.h"

#include <QString>

// A configuration file named on the command line, read for a command:
// a file that cannot be read (exit 3) told apart from one that is not a
// configuration (exit 2), and a sheet sent on to apply.
class ConfigFileInput
{
public:
    // The exit code: 0 with the configuration, otherwise told on standard error.
    static int load(const QString &command, const QString &path, ModuleConfig *config);

    // The start of a commissioning sheet rather than of a JSON document.
    static bool looksLikeSheet(const QByteArray &content);
};
