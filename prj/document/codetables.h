#pragma once

#include <QVector>

// The codes the module keeps for its choices, each with the name documents
// and the command line give it. The window pairs the same codes with its own
// translated labels, so a code has one meaning on both faces.
struct CodeName
{
    int code;
    const char *name;
};

namespace CodeTables {

enum UartProtocol { ZtAscii = 0, ModbusRtu = 1 };
enum Parity { ParityNone = 0, ParityOdd = 1, ParityEven = 2 };
enum MqttServerType { GenericBroker = 0, Aliyun = 1 };
// In the order of the window's publish-mode box, whose index the module keeps.
enum PublishMode { PublishOnChange = 0, PublishPeriodic = 1, PublishOnRequest = 2 };

inline const QVector<CodeName> uartProtocols = {{ZtAscii, "zt-ascii"}, {ModbusRtu, "modbus-rtu"}};
inline const QVector<CodeName> parities = {{ParityNone, "none"}, {ParityOdd, "odd"}, {ParityEven, "even"}};
inline const QVector<CodeName> stopBits = {{1, "one"}, {2, "two"}};
inline const QVector<CodeName> publishModes = {
    {PublishOnChange, "on-change"}, {PublishPeriodic, "periodic"}, {PublishOnRequest, "on-request"}};
inline const QVector<CodeName> serverTypes = {{GenericBroker, "generic"}, {Aliyun, "aliyun"}};

// The serial and CAN rates a module accepts (CAN in kbit/s).
inline const QVector<qint64> uartBauds = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
// Slower rates a serial line may run at, offered for a connection before
// the module rates: a line is opened at them, a module is never set to them.
inline const QVector<qint64> lineOnlyBauds = {600, 1200};
inline const QVector<qint64> canRatesKbps = {10, 20, 50, 100, 125, 250, 500, 800, 1000};

} // namespace CodeTables
