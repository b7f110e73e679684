/*
 * Polls the application's top-level widgets every 20 ms, which works during a modal box because
 * the box's own event loop still fires timers. A visible message box is recorded when first seen
 * and closed once the hold time has passed; how far it has got is kept in properties on the box
 * itself.
 */
#include "messageboxwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

MessageBoxWatcher::MessageBoxWatcher(QObject *parent) : QObject(parent)
{
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, &MessageBoxWatcher::closeOpenBoxes);
    poll.start();
    clock.start();
}

QStringList MessageBoxWatcher::titles() const
{
    QStringList result;
    for (const Box &box : seen) {
        result << box.title;
    }
    return result;
}

void MessageBoxWatcher::closeOpenBoxes()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box || !box->isVisible() || box->property("watcherClosing").toBool()) {
            continue;
        }
        const QVariant seenAt = box->property("watcherSeenAt");
        if (!seenAt.isValid()) {
            box->setProperty("watcherSeenAt", clock.elapsed());
            seen.append({box->windowTitle(), box->text()});
        }
        if (clock.elapsed() - box->property("watcherSeenAt").toLongLong() < holdMs) {
            continue;
        }
        // The mark keeps later polls from clicking the same box again while it is still visible.
        box->setProperty("watcherClosing", true);
        QAbstractButton *button = box->defaultButton();
        if (!button && !box->buttons().isEmpty()) {
            button = box->buttons().first();
        }
        if (button) {
            button->click();
        } else {
            box->close();
        }
    }
}
