/*
 * Builds one --format option from a list of names and uses that same list for the help text, the
 * check of the given name and the usage error, so the three cannot drift apart.
 */
#include "formatoption.h"

// The list must not be empty: constFirst() supplies the default.
FormatOption::FormatOption(const QStringList &allowed)
    : allowed(allowed), option(QStringLiteral("format"),
                               QStringLiteral("Output: %1 (default %2).")
                                   .arg(allowed.join(QStringLiteral(", ")), allowed.constFirst()),
                               QStringLiteral("F"), allowed.constFirst())
{
}

void FormatOption::addTo(CommandParser &command) const
{
    command.addOption(option);
}

bool FormatOption::read(const CommandParser &command, TextTable::Format *format, QString *error) const
{
    // Without --format the parser returns the default name, which goes through the same lookup.
    if (!TextTable::formatFromName(command.parser().value(option), allowed, format)) {
        *error = QStringLiteral("--format takes %1").arg(allowed.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}
