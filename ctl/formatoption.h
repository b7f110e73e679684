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
    // False with the usage error when the name is not one allowed.
    bool read(const CommandParser &command, TextTable::Format *format, QString *error) const;

private:
    QStringList allowed;
    QCommandLineOption option;
};
