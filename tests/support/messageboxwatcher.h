#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// Message boxes are modal and run their own event loop. While a watcher
// lives it notes every box that appears (title and text) and closes it with
// its default button, so a test can drive the window and read the boxes.
class MessageBoxWatcher : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        QString title;
        QString text;
    };

    explicit MessageBoxWatcher(QObject *parent = nullptr);

    QList<Box> boxes() const { return seen; }
    QStringList titles() const;
    void clear() { seen.clear(); }

private:
    void closeOpenBoxes();

    QTimer poll;
    QList<Box> seen;
};
