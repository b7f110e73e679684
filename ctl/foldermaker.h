#pragma once

#include <QString>

// Makes a folder and the folders above it, as mkdir -p does, and says why
// not in the system's words, naming the part that could not be made.
class FolderMaker
{
public:
    static bool make(const QString &path, QString *why);
};
