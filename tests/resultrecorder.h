/*
 * Records device-function results for tests to inspect after the signal has returned.
 * ResultRecorder receives the signal in record(), which has copyResult() copy the record behind
 * the untyped pointer into a Result and appends that to the list in order of arrival.
 */
#pragma once

#include "prj/modbus/virmbfunction.h"

#include <QList>
#include <QObject>
#include <QString>

// One result of the device functions, with its record copied while it was
// valid, as the window copies what it keeps.
struct Result
{
    // At most one of the record members below is filled, the one that func selects, so check func
    // and hasData before reading it.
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

inline Result copyResult(int err, VirMbFunction::EFUNC func, void *pData, const QString &uid)
{
    Result result;
    result.err = err;
    result.func = func;
    result.uid = uid;
    result.pointer = pData;
    result.hasData = pData != nullptr;
    // A result may come without a record; returning here keeps the casts below from reading
    // through a null pointer.
    if (!pData) {
        return result;
    }
    // The pointer carries no type, so func alone decides the cast; a case with the wrong structure
    // would read foreign memory.
    switch (func) {
    case VirMbFunction::R_UART_CONF_V1:
        result.uart = *static_cast<UART_CONF *>(pData);
        break;
    case VirMbFunction::R_ETH_CONF_V1:
        result.eth = *static_cast<ETH_CONF *>(pData);
        break;
    case VirMbFunction::R_CAN_CONF_V1:
        result.can = *static_cast<CAN_CONF *>(pData);
        break;
    case VirMbFunction::R_MQTT_CONF_V1:
        result.mqtt = *static_cast<MQTT_CONF *>(pData);
        break;
    case VirMbFunction::R_DEV_COMM_DATA_A000_V1:
        result.dev = *static_cast<DEV_COMM_DATA_A000 *>(pData);
        break;
    case VirMbFunction::W_DEV_CMD_V1:
        result.command = *static_cast<MB_DATA *>(pData);
        break;
    // Other kinds keep their pointer and hasData but have no record copied.
    default:
        break;
    }
    return result;
}

// Keeps every result a device-function object reports, connected the way
// the window connects.
class ResultRecorder : public QObject
{
    Q_OBJECT

public:
    explicit ResultRecorder(VirMbFunction *function)
    {
        // Connected by text: the slot's parameter types must be spelled to match the signal's. A
        // mismatch compiles and gives just a run-time warning, and results would stay empty.
        connect(function, SIGNAL(sigMbRwAnalysisFinish(int, VirMbFunction::EFUNC, void *, QString)), this,
                SLOT(record(int, VirMbFunction::EFUNC, void *, QString)));
    }

    QList<Result> results;

    QList<int> funcs() const
    {
        QList<int> kinds;
        for (const Result &result : results) {
            kinds << int(result.func);
        }
        return kinds;
    }

public slots:
    void record(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid)
    {
        results.append(copyResult(err, func, pData, mcuUid));
    }
};
