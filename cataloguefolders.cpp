/*
 * Builds the catalogue search list afresh on each call and probes it in order until one folder has
 * the file.
 */
#include "cataloguefolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList catalogueFolders()
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {QDir::currentPath(), programFolder,
            QDir::cleanPath(programFolder + QLatin1Char('/') +
                            QStringLiteral(CONFDEV_INSTALLED_DATA_FROM_PROGRAM))};
}

QString findCatalogueFolder(const QString &fileName)
{
    for (const QString &folder : catalogueFolders()) {
        // isFile() passes over a directory of the same name.
        if (QFileInfo(QDir(folder), fileName).isFile()) {
            return folder;
        }
    }
    return QString();
}
