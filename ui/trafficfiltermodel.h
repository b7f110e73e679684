#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// The monitor's filter by module: a module is named by its uid or device
// address (in the summary) or by the serial port or peer address (in the
// channel). The bytes are left out, where any short text would match.
class TrafficFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setModuleText(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString wanted;
};
