/*
 * Binds the device functions to a serial port it creates, hands to the base, and closes before
 * deleting.
 */
#include "uartmbfunction.h"

#include "llog.h"

namespace {
const char kLogLabel[] = "UartMbFunction";
}

UartMbFunction::UartMbFunction(QObject *parent) : PortMbFunction(parent)
{
    LOG_INFO(kLogLabel) << "create UartMbFunction.";
    port = new ModbusPort(nullptr);
    useTransport(port);
}

UartMbFunction::~UartMbFunction()
{
    port->closePort();
    delete port;
}
