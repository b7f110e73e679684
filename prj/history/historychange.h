#pragma once

#include <QString>
#include <QVector>

// What one history row says about a block's fields, read from its two
// sides (JSON objects of the block's fields, as the recorder keeps them).
// A secret never comes out by value: the recorder keeps only the word
// "changed" on the after side, and whatever else a row might hold for a
// secret is dropped all the same.
class HistoryChange
{
public:
    struct Field
    {
        QString key;
        // As people read them ("9600", "\"broker.local\""); "-" for a side
        // that does not hold the field; empty for a secret.
        QString before;
        QString after;
        bool secret = false;
        bool changed = false;
    };

    // Every field either side holds, in the block's order (keys the field
    // table does not know follow, in name order). A secret is listed only
    // when the after side says it was written with a new value. A side that
    // is empty or not a JSON object holds no field.
    static QVector<Field> fields(const QString &block, const QString &before, const QString &after);
    // Only the fields that changed.
    static QVector<Field> changes(const QString &block, const QString &before, const QString &after);
};
