#pragma once

#include <QElapsedTimer>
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
    // Leaves each box open this long before closing it, as a user who reads
    // it would; what arrives meanwhile runs inside the box's event loop.
    void holdBoxesFor(int milliseconds) { holdMs = milliseconds; }

private:
    void closeOpenBoxes();

    QTimer poll;
    QElapsedTimer clock;
    QList<Box> seen;
    int holdMs = 0;
};
