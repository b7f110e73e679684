#pragma once

#include <QDialog>
#include <QString>

class HistoryRowsModel;
class QLabel;
class QTableView;

// One module's rows of the history file, newest first, in a dialog of its
// own; each row says what changed, field by field (HistoryRowsModel). The
// rows are read as confdevctl history reads them (HistoryStore, read-only:
// the schema checked, the file never changed) and the file is closed again
// before the dialog shows, so the window never holds it open for writers.
// The dialog fits the screen it opens on.
class HistoryDialog : public QDialog
{
    Q_OBJECT

public:
    HistoryDialog(const QString &historyPath, const QString &uid, QWidget *parent);

    QTableView *table() const { return view; }
    // Empty when the rows are shown, otherwise why there are none.
    QString problem() const;

private:
    void showRows(const QString &historyPath, const QString &uid);
    void fitScreen();
    int scrollBarWidth(int tableHeight) const;
    int narrowColumn(int column, int excess);
    void showProblem(const QString &text);

    HistoryRowsModel *rows = nullptr;
    QTableView *view = nullptr;
    QLabel *note = nullptr;
};
