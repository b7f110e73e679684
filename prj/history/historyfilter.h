#pragma once

#include <QDateTime>
#include <QString>

// Which history rows a reader wants: empty or invalid parts select all.
struct HistoryFilter
{
    QString uid;
    QDateTime since; // UTC, inclusive
};
