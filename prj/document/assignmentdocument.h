#pragma once

#include "prj/document/configproblem.h"
#include "prj/document/moduleconfig.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The document that `key=value` assignments make, for changing single
// fields: the fields named, each checked as a file's would be, and every
// other field of their blocks left out, so it keeps the module's value.
class AssignmentDocument
{
public:
    // False with the problems (each naming its key) when an assignment is
    // not one this program can apply.
    static bool make(const QStringList &assignments, ModuleConfig *document,
                     QVector<ConfigProblem> *problems);
    // Every key, for help texts and messages.
    static QString allKeys();
};
