/*
 * Passes a source row when its channel or summary text contains the wanted text in either letter
 * case; an empty text passes the whole table, and setting the same text again refilters nothing.
 */
#include "trafficfiltermodel.h"

#include "trafficrowsmodel.h"

void TrafficFilterModel::setModuleText(const QString &text)
{
    if (text == wanted) {
        return;
    }
    wanted = text;
    invalidateFilter();
}

bool TrafficFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (wanted.isEmpty()) {
        return true;
    }
    for (const int column : {TrafficRowsModel::ChannelColumn, TrafficRowsModel::SummaryColumn}) {
        const QString text = sourceModel()->index(sourceRow, column, sourceParent).data().toString();
        if (text.contains(wanted, Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}
