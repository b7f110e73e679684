#pragma once

#include <QString>
#include <QStringList>

// Where the translation catalogues are looked for, in this order: the working
// directory (setups that keep them beside App.ini go on working), the
// program's own folder (the build folder), then the data folder of an
// installed package. The last is taken relative to the program, so a tree
// unpacked or installed under any prefix finds its own catalogues.
QStringList catalogueFolders();

// The first of catalogueFolders() that holds fileName, or an empty string.
QString findCatalogueFolder(const QString &fileName);
