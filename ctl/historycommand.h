#pragma once

#include "ctlcommand.h"
#include "formatoption.h"
#include "prj/history/historyfilter.h"
#include "texttable.h"

#include <QCommandLineOption>

// confdevctl history [--uid UID] [--since DATE] [--format table|csv|json]
class HistoryCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("history"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

private:
    QCommandLineOption uidOption{QStringLiteral("uid"), QStringLiteral("Only this module."),
                                 QStringLiteral("UID")};
    QCommandLineOption sinceOption{QStringLiteral("since"),
                                   QStringLiteral("Only changes from this day or moment on (UTC)."),
                                   QStringLiteral("DATE")};
    FormatOption format{QStringList{QStringLiteral("table"), QStringLiteral("csv"), QStringLiteral("json")}};
    TextTable::Format printFormat = TextTable::Format::Table;
    HistoryFilter filter;
};
