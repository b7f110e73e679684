/*
 * Declares the command that saves the configuration of every module it can read on a segment.
 * declare() offers the options, take() copies their values into the fields, and run() works from
 * those fields, so they have to be called in that order.
 */
#pragma once

#include "ctlcommand.h"
#include "prj/document/moduleconfigjson.h"
#include "scanoptions.h"

#include <QCommandLineOption>
#include <QDir>

class SegmentScan;

// confdevctl backup --out DIR [--include-secrets] [--wait MS] [--rounds N]
class BackupCommand : public CtlCommand
{
public:
    QString name() const override { return QStringLiteral("backup"); }
    QString summary() const override;
    QString description() const override;
    void declare(CommandParser &parser) override;
    bool take(const CommandParser &parsed, QString *error) override;
    int run() override;

private:
    ScanOptions scanOptions;
    // declare() registers this object and take() looks the value up with it, so both use the same
    // names.
    QCommandLineOption out{QStringLiteral("out"), QStringLiteral("The folder for the files."),
                           QStringLiteral("DIR")};
    QCommandLineOption secrets{
        QStringLiteral("include-secrets"),
        QStringLiteral("Put the MQTT password and the Aliyun device secret into the files.")};
    // Set by take(), which refuses a command line without --out.
    QString folderPath;
    ModuleConfigJson::Secrets fileSecrets = ModuleConfigJson::Secrets::LeaveOut;

    static int saveAll(SegmentScan &scan, const QDir &folder, ModuleConfigJson::Secrets secrets);
};
