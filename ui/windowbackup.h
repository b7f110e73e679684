#pragma once

#include "fleetjob.h"
#include "prj/session/exchangefailure.h"
#include "prj/session/fleetreader.h"
#include "prj/session/linktarget.h"
#include "prj/session/resultrouter.h"

#include <QDir>
#include <QPointer>
#include <QVector>

class QProgressDialog;
class QWidget;

// Backs modules up from the window: a fresh read of every block of each
// module (several at once), saved as <uid>.json in the chosen folder as the
// command line's backup saves it, secrets left out. A progress dialog
// counts the modules; cancelling starts no further module, while those in
// hand finish and are saved. The hint box gets each failure and the count
// of saved, failed and cancelled modules at the end.
class WindowBackup : public FleetJob
{
    Q_OBJECT

public:
    // link: the window's open connection, through its device functions.
    WindowBackup(VirMbFunction *function, const LinkTarget &link, QWidget *window);
    ~WindowBackup() override;

    void start(const QString &folder, const QVector<ModuleConfig::Device> &modules);
    void abort() override;

private:
    void showProgress(int modules);
    void save(const ModuleConfig &config);
    void readFailed(const ModuleConfig::Device &device, const ExchangeFailure &failure);
    void countModule();
    void cancel();
    void end();
    void closeProgress();

    QWidget *window;
    ResultRouter router;
    FleetReader reader;
    QPointer<QProgressDialog> progress;
    QDir folder;
    int saved = 0;
    int failed = 0;
    int cancelled = 0;
};
