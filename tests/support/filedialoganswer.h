#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// File dialogs are modal and run their own event loop. While an answer
// lives it waits for the next file dialog to appear and answers it as a
// user would: the folder or file given is chosen and the dialog accepted,
// or with an empty path the dialog is cancelled.
class FileDialogAnswer : public QObject
{
    Q_OBJECT

public:
    explicit FileDialogAnswer(const QString &path, QObject *parent = nullptr);

    // Whether a dialog came and took the answer.
    bool answered() const { return done; }
    // The dialog's title, as it asked.
    QString title() const { return askedTitle; }

private:
    void answerOpenDialog();

    QString path;
    QTimer poll;
    bool done = false;
    QString askedTitle;
};
