/*
 * Keeps a flat copy of what the list shows and answers the view's queries from it. replaceRows
 * fills the rows; text() then prefers a text set through setText and otherwise has madeText build
 * one from the stored values. IP marks are held apart from the rows, by uid, so they survive a
 * reset and still find their module when its row has changed. The number of header texts sets the
 * number of columns, and holdsCell guards cell access by it.
 */
#include "devicelistmodel.h"

#include "confdevui.h"
#include "prj/modbus/moduletext.h"

#include <QColor>

#include <algorithm>
#include <iterator>

namespace {
// Stands out from the selection's blue and the rows' white.
const QColor kMarkedIpBackground(255, 220, 160);
} // namespace

DeviceListModel::DeviceListModel(QObject *parent) : QAbstractTableModel(parent) {}

void DeviceListModel::replaceRows(const QStringList &headerTexts,
                                  const QHash<QString, DEV_CONF_DATA> &modules)
{
    // Headers and rows may change only between the begin and end calls, as views drop their old
    // indexes and ask for everything again.
    beginResetModel();
    headers = headerTexts;
    rows.clear();
    rows.reserve(modules.size());
    // QHash iterates in no fixed order, so a module's row can differ after the next replacement;
    // find it with rowOf instead of keeping the number.
    for (auto it = modules.cbegin(); it != modules.cend(); ++it) {
        const DEV_COMM_DATA_A000 &info = it.value().devInfo;
        Row row;
        row.mcuUid = it.key();
        // Copies the whole array, with no need for a terminating zero; madeText passes the size
        // along when it reads the text.
        std::copy(std::begin(info.model), std::end(info.model), std::begin(row.model));
        row.serialAddress = it.value().uart.devAddr;
        row.mac = info.mac;
        row.ip = it.value().eth.ipAddr;
        rows.append(std::move(row));
    }
    endResetModel();
}

QString DeviceListModel::text(int row, int column) const
{
    if (!holdsCell(row, column)) {
        return QString();
    }
    const QHash<int, QString> &changed = rows.at(row).changedTexts;
    const auto changedText = changed.constFind(column);
    // Tests for presence, not content, so an empty text given to setText also hides the made one.
    return changedText != changed.cend() ? *changedText : madeText(row, column);
}

void DeviceListModel::setText(int row, int column, const QString &text)
{
    if (!holdsCell(row, column)) {
        return;
    }
    // Stored inside the row, so clearing the rows in replaceRows drops it too.
    rows[row].changedTexts.insert(column, text);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

int DeviceListModel::rowOf(const QString &mcuUid) const
{
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).mcuUid == mcuUid) {
            return row;
        }
    }
    return -1;
}

int DeviceListModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so any valid parent gets 0.
    return parent.isValid() ? 0 : rows.size();
}

int DeviceListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : headers.size();
}

QVariant DeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !holdsCell(index.row(), index.column())) {
        return QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
    case Qt::ToolTipRole:
        return index.column() == CurrentIpColumn ? currentIpMark(index.row(), role) : QVariant();
    default:
        return QVariant();
    }
}

void DeviceListModel::markCurrentIps(const QHash<QString, QString> &toolTipByUid)
{
    // Replaces all marks: a uid left out loses its mark, and an empty hash clears them. No signal
    // is sent, so call this before replaceRows, whose reset makes the views ask again.
    markedIps = toolTipByUid;
}

QVariant DeviceListModel::currentIpMark(int row, int role) const
{
    const auto mark = markedIps.constFind(rows.at(row).mcuUid);
    if (mark == markedIps.cend()) {
        return QVariant();
    }
    return role == Qt::BackgroundRole ? QVariant(kMarkedIpBackground) : QVariant(mark.value());
}

QVariant DeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and sections beyond the texts go to Qt's default.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers.size()) {
        return headers.at(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DeviceListModel::holdsCell(int row, int column) const
{
    return row >= 0 && row < rows.size() && column >= 0 && column < headers.size();
}

QString DeviceListModel::madeText(int row, int column) const
{
    const Row &entry = rows.at(row);
    switch (column) {
    case UidColumn:
        return entry.mcuUid;
    case NumberColumn:
        // Rows count from 0 but are shown from 1: row 0 reads "1".
        return QString::number(row + 1);
    case ModelColumn:
        return ModuleText::fromBytes(entry.model, sizeof entry.model);
    case SerialAddressColumn:
        return QString::number(entry.serialAddress);
    case MacColumn:
        return ConfDevUI::macToString(entry.mac);
    case CurrentIpColumn:
        return ConfDevUI::ipToString(entry.ip);
    default:
        return QString();
    }
}
