#include "filedialoganswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

FileDialogAnswer::FileDialogAnswer(const QString &answer, QObject *parent) : QObject(parent), path(answer)
{
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, &FileDialogAnswer::answerOpenDialog);
    poll.start();
}

void FileDialogAnswer::answerOpenDialog()
{
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
        return;
    }
    poll.stop();
    askedTitle = dialog->windowTitle();
    if (path.isEmpty()) {
        dialog->reject();
        done = true;
        return;
    }
    // A folder is chosen by going into it, a file by selecting it.
    if (QFileInfo(path).isDir()) {
        dialog->setDirectory(path);
    } else {
        // The dialog leaves the name box alone while it has the focus, as
        // it would while someone types there.
        if (QWidget *focused = dialog->focusWidget()) {
            focused->clearFocus();
        }
        dialog->selectFile(path);
    }
    static_cast<QDialog *>(dialog)->accept();
    // A path the dialog did not take leaves it open: closed, so the test
    // fails on answered() instead of waiting for ever.
    done = !dialog->isVisible();
    if (!done) {
        dialog->reject();
    }
}
