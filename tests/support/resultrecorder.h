#pragma once

#include "prj/modbus/virmbfunction.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// One result of the device functions, with its record copied while it was
// valid, as the window copies what it keeps.
struct Result
{
    int err = 0;
    VirMbFunction::EFUNC func = VirMbFunction::R_UART_CONF_V1;
    QString uid;
    void *pointer = nullptr; // where the record was, to compare only
    bool hasData = false;
    UART_CONF uart;
    ETH_CONF eth;
    CAN_CONF can;
    MQTT_CONF mqtt;
    DEV_COMM_DATA_A000 dev;
    MB_DATA command;
};

// The result as delivered, with the record pData points to copied.
Result copyResult(int err, VirMbFunction::EFUNC func, void *pData, const QString &uid);

// Keeps every result a device-function object reports, connected the way
// the window connects.
class ResultRecorder : public QObject
{
    Q_OBJECT

public:
    explicit ResultRecorder(VirMbFunction *function);

    QList<Result> results;
    // Started by a test that wants to know when the last result came.
    QElapsedTimer clock;
    qint64 lastResultMs = -1; // since clock.start()

    QList<int> funcs() const;
    // "func err uid" for each result, in order.
    QStringList summaries() const;
    QStringList uids() const;

public slots:
    void record(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid);
};
