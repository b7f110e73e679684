#pragma once

#include "prj/document/configproblem.h"
#include "prj/document/moduleconfig.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The configuration file: JSON, "format": 1, keys always in the same order
// (format, device, then the blocks in reading order, each with its fields in
// table order) so that two files diff cleanly in version control.
// Addresses as dotted text, codes by name, rates as numbers, texts as UTF-8.
class ModuleConfigJson
{
public:
    static const int kFormat = 1;

    // Secrets (the MQTT password, the Aliyun device secret) stay out of a
    // file unless asked for.
    enum class Secrets { LeaveOut, Include };

    static QByteArray write(const ModuleConfig &config, Secrets secrets);
    // Parses and checks a document; false with the problems (each naming its
    // field) when it is not one this program can apply. Fields a block leaves
    // out are marked so; the device section is read but never applied.
    static bool read(const QByteArray &document, ModuleConfig *config, QVector<ConfigProblem> *problems);

    // Replaces the file at once or not at all (QSaveFile).
    static bool save(const QString &path, const QByteArray &document, QString *error);
    static bool load(const QString &path, ModuleConfig *config, QVector<ConfigProblem> *problems);

    // The file a backup keeps a module's document in, inside its folder.
    static QString backupFileName(const QString &uid);
};
