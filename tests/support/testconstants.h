#pragma once

#include <QString>
#include <QtGlobal>

// Values the tests share, so that each is written once.

// The uid a request carries to reach every module that hears it.
inline const QString kAllModules = QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFFF");
// One module's uid as the tests name it: 24 hex digits, no real module's.
inline const QString kModuleUid = QStringLiteral("0123456789abcdef01234567");
// A uid no simulated module has; forged datagrams and sentinels carry it.
inline const QString kNeverHeardUid = QStringLiteral("00000000000000000000beef");
// A flood of forged datagrams may cost this much memory, no more.
inline constexpr qint64 kFloodMemoryBoundKilobytes = 64 * 1024;
