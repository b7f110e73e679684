#pragma once

#include <QTextStream>

// Standard output (results for people and machines) and standard error
// (errors, notes, progress), both UTF-8.
class Console
{
public:
    static QTextStream &out();
    static QTextStream &err();
    static bool errorIsTerminal();
};
