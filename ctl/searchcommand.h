#pragma once

#include "ctlcommand.h"
#include "formatoption.h"
#include "prj/document/moduleconfig.h"
#include "scanoptions.h"
#include "texttable.h"

#include <QMap>
#include <QVector>

// confdevctl search [--wait MS] [--rounds N] [--format table|json|csv]
class SearchCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("search"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

private:
    ScanOptions scanOptions;
    FormatOption format{QStringList{QStringLiteral("table"), QStringLiteral("json"), QStringLiteral("csv")}};
    TextTable::Format printFormat = TextTable::Format::Table;

    // details: what each module's own blocks said, by uid (missing when they could not be read).
    static void print(const QVector<ModuleConfig::Device> &modules,
                      const QMap<QString, ModuleConfig> &details, TextTable::Format format);
};
