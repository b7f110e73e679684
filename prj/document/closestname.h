#pragma once

#include <QString>
#include <QStringList>

// The names closest to a mistyped one, for a "did you mean" hint: by edit
// distance (a swap of two neighbouring letters counts as one edit), and a
// name the typed text begins is close too. Names too far from what was typed
// to be a slip are not offered.
class ClosestName
{
public:
    // The closest of the names, all of them when several are as close; empty
    // when none is close enough.
    static QStringList among(const QString &typed, const QStringList &names);
    // "; did you mean "x"?" (or "x" or "y") to put after a message, each name
    // shown after prefix ("--" for options); empty when no name is close.
    static QString hint(const QString &typed, const QStringList &names, const QString &prefix = QString());

    static int distance(const QString &from, const QString &to);
};
