#include "historydialog.h"

#include "facttext.h"
#include "historyrowsmodel.h"
#include "prj/history/historylocation.h"
#include "prj/history/historyserveraddress.h"
#include "prj/history/historystore.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A long value shows its start, the rest is one widening drag away (or in
// the change cell's tooltip).
const int kWidestColumn = 420;
// The columns of free text give way on a small screen, down to this.
const int kNarrowestTextColumn = 200;
const int kNarrowestDialog = 640;
const int kPreferredHeight = 420;
// Room left on the screen for the window frame the system draws around it
// (its title bar above).
const QSize kFrameRoom(24, 64);

} // namespace

HistoryDialog::HistoryDialog(const QString &historyPath, const QString &uid, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("HistoryDialog"));
    setWindowTitle(tr("修改历史") + QLatin1Char(' ') + uid);
    note = new QLabel(this);
    note->setObjectName(QStringLiteral("historyNote"));
    note->setWordWrap(true);
    note->hide();
    view = new QTableView(this);
    view->setObjectName(QStringLiteral("historyTable"));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setWordWrap(false);
    view->horizontalHeader()->setMaximumSectionSize(kWidestColumn);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(view);
    showRows(historyPath, uid);
    fitScreen();
}

QString HistoryDialog::problem() const
{
    return note->text();
}

void HistoryDialog::showRows(const QString &historyPath, const QString &uid)
{
    if (!HistoryServerAddress::isServerAddress(historyPath) && !QFileInfo::exists(historyPath)) {
        showProblem(tr("还没有修改记录：%1 不存在").arg(historyPath));
        return;
    }
    HistoryStore store(historyPath, HistoryStore::Access::ReadOnly);
    HistoryFilter filter;
    filter.uid = uid.toLower();
    QVector<HistoryEntry> entries;
    if (!store.read(filter, &entries)) {
        const QString problem =
            store.isOpen() ? tr("无法读取修改记录 %1：%2") : tr("无法打开修改记录 %1：%2");
        showProblem(
            problem.arg(HistoryLocation::shown(historyPath), FactText::historyReason(store.failure())));
        return;
    }
    rows = new HistoryRowsModel(this);
    rows->setEntries(entries);
    view->setModel(rows);
    view->resizeColumnsToContents();
}

// As wide as the rows want, within the screen the dialog opens on (its
// parent's): it never reaches past the screen's edges. On a small screen
// the two columns of free text give way, the read-back result first, so
// that the change stays in view.
void HistoryDialog::fitScreen()
{
    const QWidget *placedBy = parentWidget() ? parentWidget() : this;
    const QSize room = placedBy->screen()->availableGeometry().size() - kFrameRoom;
    const int height = qMin(kPreferredHeight, room.height());
    int width = kNarrowestDialog;
    if (rows) {
        const QMargins margins = layout()->contentsMargins();
        width = margins.left() + margins.right() + 2 * view->frameWidth() +
                view->verticalHeader()->sizeHint().width() + view->horizontalHeader()->length() +
                scrollBarWidth(height - margins.top() - margins.bottom());
        int excess = width - room.width();
        for (int column : {int(HistoryRowsModel::kReadBackColumn), int(HistoryRowsModel::kChangeColumn)}) {
            excess -= narrowColumn(column, excess);
        }
        // Only with room to spare: narrowed to the pixel, a stretched last
        // column would push the others out of view.
        view->horizontalHeader()->setStretchLastSection(excess < 0);
    }
    resize(qBound(qMin(kNarrowestDialog, room.width()), width, room.width()), height);
}

// The width of the rows' scroll bar when they need one in a table that high.
int HistoryDialog::scrollBarWidth(int tableHeight) const
{
    const int rowsHeight = view->horizontalHeader()->sizeHint().height() + view->verticalHeader()->length() +
                           2 * view->frameWidth();
    const bool scrolls = rowsHeight > tableHeight;
    return scrolls ? view->verticalScrollBar()->sizeHint().width() : 0;
}

// Takes up to `excess` pixels off the column, down to its narrowest; how many it took.
int HistoryDialog::narrowColumn(int column, int excess)
{
    QHeaderView *header = view->horizontalHeader();
    const int size = header->sectionSize(column);
    const int narrower = qMax(qMin(size, kNarrowestTextColumn), size - qMax(excess, 0));
    header->resizeSection(column, narrower);
    return size - narrower;
}

void HistoryDialog::showProblem(const QString &text)
{
    note->setText(text);
    note->show();
}
