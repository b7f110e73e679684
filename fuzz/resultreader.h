#pragma once

#include "prj/modbus/virmbfunction.h"

#include <QObject>
#include <QString>

// Touches every field of each result of a device-function object the way a
// receiver copying it would, so the sanitizers see every read of a record.
class ResultReader : public QObject
{
public:
    explicit ResultReader(VirMbFunction *function);

    quint64 checksum = 0;
    int results = 0;

private:
    void read(int err, VirMbFunction::EFUNC func, void *pData, const QString &uid);
};
