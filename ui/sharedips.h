#pragma once

#include "devconfdata.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// The current IP addresses that two or more of the modules use, each with
// the uids of those modules in order. Modules without an address yet
// (0.0.0.0) share nothing.
QMap<quint32, QStringList> sharedCurrentIps(const QHash<QString, DEV_CONF_DATA> &modules);
