#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// The command line of one command: its options, its --help (with the
// command in the usage line) and its usage errors (exit code 2).
class CommandParser
{
public:
    CommandParser(const QString &command, const QString &description);

    QCommandLineParser &parser() { return lineParser; }
    const QCommandLineParser &parser() const { return lineParser; }

    // Parses the command's arguments (those after the command's name).
    // Returns -1 to go on; otherwise the exit code to end with (0 after
    // --help, 2 after a usage error, which has been told).
    int parse(const QStringList &arguments);
    // Tells a usage error on standard error; returns the exit code 2.
    int usageError(const QString &message) const;

    // The value of an option as a whole number within [lowest, highest].
    bool number(const QCommandLineOption &option, int lowest, int highest, int *value, QString *error) const;

private:
    QString helpText() const;

    QString command;
    QCommandLineParser lineParser;
};
