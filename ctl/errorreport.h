#pragma once

#include "prj/session/linkfailure.h"

#include <QString>

// Every error confdevctl tells, in one style: "confdevctl COMMAND: error:
// what, the system's reason, and the next step where there is one" on
// standard error.
class ErrorReport
{
public:
    // Without a command: "confdevctl: error: message".
    static void error(const QString &command, const QString &message);

    // Why the link to the modules did not open, and what to do about it.
    static QString linkNotOpened(const LinkFailure &failure);
    // Why a serial port did not open, as the system sees it for this user:
    // permission, a missing adapter or a holder; otherwise the reason given.
    static QString serialNotOpened(const QString &portName, const QString &reason);
    // A file that cannot be read or written, with the system's reason.
    static QString fileNotUsable(const QString &action, const QString &path, const QString &reason);

    static const char kDialoutAdvice[];
};
