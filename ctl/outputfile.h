#pragma once

#include <QString>

// A file a command is to write at its end (a report, a saved
// configuration), checked before anything is sent, so that a run is not
// lost for a name that cannot be written.
class OutputFile
{
public:
    // False with the system's reason.
    static bool canWrite(const QString &path, QString *why);
};
