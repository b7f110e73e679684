#pragma once

#include "prj/config/moduleconfig.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

class ConfigField;

// The device list as a CSV file for spreadsheets: UTF-8 with a byte-order
// mark (so the Chinese headers open intact), a header row in the window's
// language, one row per module with its identity and every cached setting
// except the secrets, written by CsvWriter (quoted as RFC 4180 has it, a
// cell a spreadsheet would take for a formula led by an apostrophe), lines
// ended by CRLF.
class DeviceListExport
{
    Q_DECLARE_TR_FUNCTIONS(DeviceListExport)

public:
    static QByteArray csv(const QVector<ModuleConfig> &modules);
    // Writes the whole file or leaves what was there; false with the reason.
    static bool write(const QString &path, const QVector<ModuleConfig> &modules, QString *error);

private:
    static QVector<const ConfigField *> exportedFields();
    static QStringList header(const QVector<const ConfigField *> &fields);
    static QStringList row(const ModuleConfig &module, const QVector<const ConfigField *> &fields);
    static QString fieldText(const ModuleConfig &module, const ConfigField &field);
};
