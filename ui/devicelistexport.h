#pragma once

#include "prj/document/moduleconfig.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

class ConfigField;

// The device list as a CSV file for spreadsheets: UTF-8 with a byte-order
// mark (so the Chinese headers open intact), a header row, one row per
// module with every cached setting except the secrets, written by
// CsvWriter (quoted as RFC 4180 has it, a cell a spreadsheet would take for
// a formula led by an apostrophe), lines ended by CRLF.
//
// Two forms: the list, titled in the window's language and with each
// module's identity, for reading; and the sheet, titled by the field paths
// with the uid alone besides, which `confdevctl apply` takes back as it is,
// so the fleet can be exported, edited in a spreadsheet and applied.
class DeviceListExport
{
    Q_DECLARE_TR_FUNCTIONS(DeviceListExport)

public:
    enum class Form { List, Sheet };

    static QByteArray csv(const QVector<ModuleConfig> &modules, Form form = Form::List);
    // Writes the whole file or leaves what was there; false with the reason.
    static bool write(const QString &path, const QVector<ModuleConfig> &modules, Form form, QString *error);

private:
    static QVector<const ConfigField *> exportedFields(Form form);
    static QStringList header(const QVector<const ConfigField *> &fields, Form form);
    static QStringList row(const ModuleConfig &module, const QVector<const ConfigField *> &fields, Form form);
    static QString fieldText(const ModuleConfig &module, const ConfigField &field);
};
