/*
 * Holds the options of the history command together with what they were parsed into. declare()
 * offers the options to the parser, take() fills the format, filter and copy target from them, and
 * run() reads only those results, so the three are called in that order.
 */
#pragma once

#include "ctlcommand.h"
#include "formatoption.h"
#include "prj/history/historyfilter.h"
#include "texttable.h"

#include <QCommandLineOption>

// confdevctl history [--uid UID] [--since DATE] [--copy-to LOCATION] [--format table|csv|json]
class HistoryCommand : public CtlCommand
{
public:
    // Also the name under which run() reports its errors.
    QString name() const override { return QStringLiteral("history"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

private:
    void noteWaitingRows() const;

    QCommandLineOption uidOption{QStringLiteral("uid"), QStringLiteral("Only this module."),
                                 QStringLiteral("UID")};
    QCommandLineOption sinceOption{QStringLiteral("since"),
                                   QStringLiteral("Only changes from this day or moment on (UTC)."),
                                   QStringLiteral("DATE")};
    QCommandLineOption copyToOption{
        QStringLiteral("copy-to"),
        QStringLiteral(
            "Copies the changes (those --uid and --since select) into LOCATION, a history file or "
            "postgresql://user@host[:port]/dbname, instead of listing them. A change already there "
            "is not copied again."),
        QStringLiteral("LOCATION")};
    // The first name is the default, so table has to stay first to agree with the starting value
    // of printFormat.
    FormatOption format{QStringList{QStringLiteral("table"), QStringLiteral("csv"), QStringLiteral("json")}};
    TextTable::Format printFormat = TextTable::Format::Table;
    // Serves both the listing and the copy.
    HistoryFilter filter;
    QString copyTarget; // empty: list
};
