#include "historydialog.h"

#include "historyrowsmodel.h"
#include "prj/history/historystore.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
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

// The times are kept in UTC; people read them in their own time.
const char kSelect[] = "SELECT strftime('%Y-%m-%d %H:%M:%S', time, 'localtime'), program, user, host, block, "
                       "value_before, value_after, commit_result, read_back_result FROM changes "
                       "WHERE uid = ? ORDER BY time DESC, id DESC";

// The columns shown (HistoryRowsModel): the change cell in place of the two sides.
const char *const kHeaders[] = {
    QT_TRANSLATE_NOOP("HistoryDialog", "时间"),     QT_TRANSLATE_NOOP("HistoryDialog", "程序"),
    QT_TRANSLATE_NOOP("HistoryDialog", "用户"),     QT_TRANSLATE_NOOP("HistoryDialog", "主机"),
    QT_TRANSLATE_NOOP("HistoryDialog", "配置块"),   QT_TRANSLATE_NOOP("HistoryDialog", "修改内容"),
    QT_TRANSLATE_NOOP("HistoryDialog", "提交结果"), QT_TRANSLATE_NOOP("HistoryDialog", "回读结果")};

QString uniqueConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("history-dialog-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

HistoryDialog::HistoryDialog(const QString &historyPath, const QString &uid, QWidget *parent)
    : QDialog(parent), connectionName(uniqueConnectionName())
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

// The model's query goes before its connection does.
HistoryDialog::~HistoryDialog()
{
    delete view;
    delete rows;
    delete model;
    if (QSqlDatabase::contains(connectionName)) {
        QSqlDatabase::database(connectionName, false).close();
        QSqlDatabase::removeDatabase(connectionName);
    }
}

QString HistoryDialog::problem() const
{
    return note->text();
}

void HistoryDialog::showRows(const QString &historyPath, const QString &uid)
{
    if (!QFileInfo::exists(historyPath)) {
        showProblem(tr("还没有修改记录：%1 不存在").arg(historyPath));
        return;
    }
    QString why;
    if (!HistoryStore::openForReading(historyPath, connectionName, &why)) {
        showProblem(tr("无法打开修改记录 %1：%2").arg(historyPath, why));
        return;
    }
    QSqlQuery query(QSqlDatabase::database(connectionName, false));
    query.prepare(QLatin1String(kSelect));
    query.addBindValue(uid.toLower());
    if (!query.exec()) {
        showProblem(tr("无法读取修改记录 %1：%2").arg(historyPath, query.lastError().text()));
        return;
    }
    model = new QSqlQueryModel();
    model->setQuery(query);
    rows = new HistoryRowsModel();
    rows->setSourceModel(model);
    setHeaders();
    view->setModel(rows);
    view->resizeColumnsToContents();
}

void HistoryDialog::setHeaders()
{
    int column = 0;
    for (const char *header : kHeaders) {
        rows->setHeaderData(column++, Qt::Horizontal, tr(header));
    }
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
    const bool scrolls = rowsHeight > tableHeight || model->canFetchMore();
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
