#pragma once

#include <QString>

// Where the history file is. The window and the command line keep one file
// per user, so that what one wrote the other lists. Each may be pointed
// elsewhere; the first of these that is set wins:
//   1. the program's own choice (confdevctl --history FILE),
//   2. the environment variable CONFDEV_HISTORY (both programs),
//   3. the program's setting (the window's App.ini key HistoryPath),
//   4. $XDG_DATA_HOME/confdev/history.sqlite, ~/.local/share/confdev/ when
//      XDG_DATA_HOME is unset (or not an absolute path, as its rules say).
// A relative path counts from the working folder. A postgresql:// address
// (HistoryServerAddress) in any of the first three names a team's server.
class HistoryLocation
{
public:
    static const char kVariable[];

    static QString defaultPath();
    static QString resolve(const QString &chosen, const QString &setting = QString());
    // Where rows for a server wait while it cannot take them
    // (HistoryOutbox): beside the program's settings file when it has one
    // (the window's App.ini), otherwise in the per-user folder of the
    // default history file.
    static QString outboxPath(const QString &settingsFolder = QString());
    // The location as it may be printed or logged: a server address
    // without the password it should not hold.
    static QString shown(const QString &location);
};
