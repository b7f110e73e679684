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
    // The width help text is laid out for: COLUMNS, otherwise the terminal
    // standard output is, otherwise 80; kept within 80 to 100 columns.
    static int helpWidth();
    // Text a module or a file supplied, made safe to print for people: every
    // control character (C0, DEL and C1, which a terminal may take as the
    // start of an escape sequence) is shown as \xNN instead of being sent.
    static QString visible(const QString &text);
};
