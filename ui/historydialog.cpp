#include "historydialog.h"

#include "prj/history/historystore.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The values are whole JSON objects: a column shows their start, the rest
// is one widening drag away.
const int kWidestColumn = 260;

// The times are kept in UTC; people read them in their own time.
const char kSelect[] = "SELECT strftime('%Y-%m-%d %H:%M:%S', time, 'localtime'), program, user, host, block, "
                       "value_before, value_after, commit_result, read_back_result FROM changes "
                       "WHERE uid = ? ORDER BY time DESC, id DESC";

const char *const kHeaders[] = {
    QT_TRANSLATE_NOOP("HistoryDialog", "时间"),    QT_TRANSLATE_NOOP("HistoryDialog", "程序"),
    QT_TRANSLATE_NOOP("HistoryDialog", "用户"),    QT_TRANSLATE_NOOP("HistoryDialog", "主机"),
    QT_TRANSLATE_NOOP("HistoryDialog", "配置块"),  QT_TRANSLATE_NOOP("HistoryDialog", "修改前"),
    QT_TRANSLATE_NOOP("HistoryDialog", "修改后"),  QT_TRANSLATE_NOOP("HistoryDialog", "提交结果"),
    QT_TRANSLATE_NOOP("HistoryDialog", "回读结果")};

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
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setMaximumSectionSize(kWidestColumn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(view);
    resize(1100, 420);
    showRows(historyPath, uid);
}

// The model's query goes before its connection does.
HistoryDialog::~HistoryDialog()
{
    delete view;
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
    setHeaders();
    view->setModel(model);
    view->resizeColumnsToContents();
}

void HistoryDialog::setHeaders()
{
    int column = 0;
    for (const char *header : kHeaders) {
        model->setHeaderData(column++, Qt::Horizontal, tr(header));
    }
}

void HistoryDialog::showProblem(const QString &text)
{
    note->setText(text);
    note->show();
}
