#pragma once

#include <QDialog>
#include <QString>

class HistoryRowsModel;
class QLabel;
class QSqlQueryModel;
class QTableView;

// One module's rows of the history file, newest first, in a dialog of its
// own; each row says what changed, field by field (HistoryRowsModel). The
// file is opened read-only on a connection of the dialog's own and closed
// with it, so the window never holds it open for writers. The dialog fits
// the screen it opens on.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(const QString &historyPath, const QString &uid, QWidget *parent);
    ~HistoryDialog() override;

    QTableView *table() const { return view; }
    // Empty when the rows are shown, otherwise why there are none.
    QString problem() const;

private:
    void showRows(const QString &historyPath, const QString &uid);
    void setHeaders();
    void fitScreen();
    int scrollBarWidth(int tableHeight) const;
    int narrowColumn(int column, int excess);
    void showProblem(const QString &text);

    QString connectionName;
    QSqlQueryModel *model = nullptr;
    HistoryRowsModel *rows = nullptr;
    QTableView *view = nullptr;
    QLabel *note = nullptr;
};
