#include "backgroundsaver.h"

#include "prj/document/moduleconfigjson.h"

#include <QEventLoop>

namespace {
// Syncing is the disk's work: a few at a time keep it busy.
const int kWorkers = 4;
} // namespace

BackgroundSaver::BackgroundSaver(QObject *parent) : QObject(parent)
{
    pool.setMaxThreadCount(kWorkers);
}

BackgroundSaver::~BackgroundSaver()
{
    pool.waitForDone();
}

void BackgroundSaver::save(const QString &name, const QString &path, const QByteArray &contents)
{
    ++pending;
    // The destructor waits for the workers, so this object is there while
    // one runs; the outcome is queued to this object's thread.
    pool.start(QRunnable::create([this, name, path, contents]() {
        QString error;
        ModuleConfigJson::save(path, contents, &error);
        QMetaObject::invokeMethod(
            this, [this, name, error]() { deliver(name, error); }, Qt::QueuedConnection);
    }));
}

void BackgroundSaver::deliver(const QString &name, const QString &error)
{
    --pending;
    if (error.isEmpty()) {
        emit saved(name);
    } else {
        emit failed(name, error);
    }
}

void BackgroundSaver::waitForAll()
{
    QEventLoop loop;
    const QMetaObject::Connection savedConnection = connect(this, &BackgroundSaver::saved, &loop, [&]() {
        if (pending == 0) {
            loop.quit();
        }
    });
    const QMetaObject::Connection failedConnection = connect(this, &BackgroundSaver::failed, &loop, [&]() {
        if (pending == 0) {
            loop.quit();
        }
    });
    if (pending > 0) {
        loop.exec();
    }
    disconnect(savedConnection);
    disconnect(failedConnection);
}
