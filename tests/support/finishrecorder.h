#pragma once

#include "comm/lib/modbus/virmodbusport.h"

#include <QList>
#include <QObject>
#include <QStringList>

// Keeps every finished exchange a port reports. The record travels
// unregistered, so it is received the way the device functions receive it:
// through a string-based connection.
class FinishRecorder : public QObject
{
    Q_OBJECT

public:
    explicit FinishRecorder(VirModbusPort *port)
    {
        connect(port, SIGNAL(mbRwFinish_sig(MB_DATA, QString)), this, SLOT(record(MB_DATA, QString)));
    }

    QList<MB_DATA> records;
    QStringList uids;

    int count() const { return records.size(); }
    int lastErr() const { return records.isEmpty() ? -100 : records.last().err; }

public slots:
    void record(MB_DATA curMbData, QString mcuUid)
    {
        records.append(curMbData);
        uids.append(mcuUid);
    }
};
