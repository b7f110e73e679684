#pragma once

#include "comm/lib/modbus/virmodbusport.h"

#include <QString>

class QModbusReply;

// Tells the traffic tap about the serial port's frames. The toolkit's client
// builds and checks the frames itself; they are rebuilt here from the
// request and from the answer it accepted, as they were on the line. Only
// called while the tap is watched.
class SerialTrafficReporter
{
public:
    // The request frame as the client sends it; remembered as the request
    // the next answer belongs to.
    void requestSent(const MB_DATA &request, const QString &portName);
    // The answer frame of a finished reply, if one came; err is the
    // exchange's error number as the port reports it.
    void answerReceived(const QModbusReply &reply, const MB_DATA &request, int err, const QString &portName);
    // The command that switches the module at devId from ASCII to Modbus RTU.
    static void switchCommandSent(const QByteArray &command, quint8 devId, const QString &portName);

private:
    quint64 lastRequest = 0;
};
