#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <limits>

// The command line of one command: the options and positional arguments it
// declares, their parsing (with --help/-h and --version/-V for every
// command), its help text and its usage errors (exit code 2).
class CommandParser
{
public:
    // What the arguments ask for.
    enum class Outcome { Run, Help, Version, UsageError };

    static const int kAnyNumber = std::numeric_limits<int>::max();

    explicit CommandParser(const QString &command);

    void addOption(const QCommandLineOption &option);
    void addOptions(const QList<QCommandLineOption> &options);
    // A positional argument as the help shows it; syntax: how the usage line
    // writes it (its name when empty).
    void addPositional(const QString &name, const QString &description, const QString &syntax = QString());
    // How many positional arguments the command takes; fewer are the usage
    // error missing (a generic one when empty).
    void takePositional(int fewest, int most, const QString &missing = QString());

    // Parses the command's arguments (those after the command's name). After
    // UsageError, *error says what is wrong. --help and --version win over
    // any usage error: asking for help never fails.
    Outcome parse(const QStringList &arguments, QString *error);

    const QCommandLineParser &parser() const { return lineParser; }
    QStringList positional() const { return lineParser.positionalArguments(); }

    // The value of an option as a whole number within [lowest, highest].
    bool number(const QCommandLineOption &option, int lowest, int highest, int *value, QString *error) const;

    // The command's help: the usage line, the description, the arguments and
    // the options, laid out for the width.
    QString helpText(const QString &description, int width) const;
    // Tells a usage error on standard error; returns the exit code 2.
    int usageError(const QString &message) const;

private:
    QString usageLine() const;
    QString unknownOptionError() const;
    QString positionalError() const;

    struct Positional
    {
        QString name;
        QString description;
        QString syntax;
    };

    QString command;
    QCommandLineParser lineParser;
    QList<QCommandLineOption> options;
    QList<Positional> positionals;
    int fewestPositional = 0;
    int mostPositional = 0;
    QString missingPositional;
    QCommandLineOption helpOption;
    QCommandLineOption versionOption;
};
