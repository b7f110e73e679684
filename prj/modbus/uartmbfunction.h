#pragma once

#include "comm/lib/modbus/modbusport.h"
#include "prj/modbus/portmbfunction.h"

// The device functions over a serial line. The module is the one at the
// device address the line was opened with; the uid only labels the results.
class UartMbFunction : public PortMbFunction
{
    Q_OBJECT

public:
    explicit UartMbFunction(QObject *parent = nullptr);
    ~UartMbFunction() override;

    // Opened and closed by the main window directly.
    ModbusPort *port = nullptr;
};
