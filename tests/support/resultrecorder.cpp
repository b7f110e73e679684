/*
 * Copies each result of a VirMbFunction when its signal arrives and appends it to a list for the
 * test to inspect. The kind of the result tells which record the untyped pointer leads to, so
 * copyResult() picks the cast by it and fills only the matching member.
 */
#include "resultrecorder.h"

Result copyResult(int err, VirMbFunction::EFUNC func, void *pData, const QString &uid)
{
    Result result;
    result.err = err;
    result.func = func;
    result.uid = uid;
    result.pointer = pData;
    result.hasData = pData != nullptr;
    if (!pData) {
        return result;
    }
    // Each cast must name the type the sender used for that kind, or foreign memory would be read.
    // A new kind with a record needs a case here and a member in Result.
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
    default:
        break;
    }
    return result;
}

ResultRecorder::ResultRecorder(VirMbFunction *function)
{
    // Connected by text: a signature that does not match shows only at run time, as a warning.
    connect(function, SIGNAL(sigMbRwAnalysisFinish(int, VirMbFunction::EFUNC, void *, QString)), this,
            SLOT(record(int, VirMbFunction::EFUNC, void *, QString)));
}

QList<int> ResultRecorder::funcs() const
{
    QList<int> kinds;
    for (const Result &result : results) {
        kinds << int(result.func);
    }
    return kinds;
}

QStringList ResultRecorder::summaries() const
{
    QStringList lines;
    for (const Result &result : results) {
        lines << QStringLiteral("%1 %2 %3").arg(int(result.func)).arg(result.err).arg(result.uid);
    }
    return lines;
}

QStringList ResultRecorder::uids() const
{
    QStringList all;
    for (const Result &result : results) {
        all << result.uid;
    }
    return all;
}

void ResultRecorder::record(int err, VirMbFunction::EFUNC func, void *pData, QString mcuUid)
{
    results.append(copyResult(err, func, pData, mcuUid));
    // Stays -1 while no test has started the clock.
    lastResultMs = clock.isValid() ? clock.elapsed() : -1;
}
