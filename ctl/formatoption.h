#pragma once

#include "commandparser.h"
#include "texttable.h"

#include <QCommandLineOption>
#include <QStringList>

// --format with the names a command allows; the first is the default.
class FormatOption
{
public:
    explicit FormatOption(const QStringList &allowed);

    void addTo(CommandParser &command) const;
    // Returns -1 to go on, or the exit code of the usage error it told.
    int read(const CommandParser &command, TextTable::Format *format) const;

private:
    QStringList allowed;
    QCommandLineOption option;
};
