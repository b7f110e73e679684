/*
 * Declares the command that fetches a module's configuration and either prints it or saves it to a
 * file. The option objects describe what the command line accepts, while the plain members beside
 * them hold the choices, starting from a table on output and no file.
 */
#pragma once

#include "ctlcommand.h"
#include "formatoption.h"
#include "prj/document/moduleconfig.h"
#include "prj/document/moduleconfigjson.h"
#include "targetoptions.h"
#include "texttable.h"

#include <QCommandLineOption>

// confdevctl read TARGET [--out FILE] [--include-secrets] [--format table|json]
class ReadCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("read"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

private:
    TargetOptions targetOptions;
    QCommandLineOption out{QStringLiteral("out"), QStringLiteral("Save the configuration file here."),
                           QStringLiteral("FILE")};
    QCommandLineOption secrets{
        QStringLiteral("include-secrets"),
        QStringLiteral("Put the MQTT password and the Aliyun device secret into the file.")};
    FormatOption format{QStringList{QStringLiteral("table"), QStringLiteral("json")}};
    TextTable::Format printFormat = TextTable::Format::Table;
    // Goes with outPath: the flag says whether a file is wanted, the path says where.
    bool saveToFile = false;
    QString outPath;
    // Secrets start as left out, so putting them into a file takes an explicit choice.
    ModuleConfigJson::Secrets fileSecrets = ModuleConfigJson::Secrets::LeaveOut;

    int save(const ModuleConfig &config, const QString &path, ModuleConfigJson::Secrets secrets) const;
    static void print(const ModuleConfig &config, TextTable::Format format);
};
