#pragma once

#include "prj/document/moduleconfig.h"

#include <QObject>
#include <QString>

// Work the window hands to the configuration layer on its own open device
// functions, a backup or a restore. While one runs, the window leaves the
// results of its device functions to the job and keeps its buttons still;
// the job tells its progress in the hint box and says when it is over.
class FleetJob : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The connection or the window is going away: stop at once and close
    // what the job shows. No signal follows but the hint that says so.
    virtual void abort() = 0;

signals:
    void hint(const QString &text);
    // What a module holds now, read back from it after a write (or found
    // changed by someone else).
    void moduleChanged(const ModuleConfig &config);
    void finished();
};
