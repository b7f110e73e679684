#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>

// Saves files on worker threads, so that syncing each file to the disk does
// not hold up the event loop that is reading the next modules. Results come
// back on the owner's thread.
class BackgroundSaver : public QObject
{
    Q_OBJECT

public:
    explicit BackgroundSaver(QObject *parent = nullptr);
    ~BackgroundSaver() override;

    // `name` comes back with the outcome.
    void save(const QString &name, const QString &path, const QByteArray &contents);
    // Runs the event loop until every file is saved and its outcome delivered.
    void waitForAll();

signals:
    void saved(const QString &name);
    void failed(const QString &name, const QString &error);

private:
    void deliver(const QString &name, const QString &error);

    QThreadPool pool;
    int pending = 0;
};
