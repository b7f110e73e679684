#pragma once

#include <QtGlobal>

// The Modbus function codes the simulated module knows. The simulator keeps
// its own names instead of the tool's: it reads the protocol independently,
// so a mistake in the tool's codec cannot hide behind the same mistake here.
namespace ModbusFunction {

constexpr quint8 ReadHoldingRegisters = 0x03;
constexpr quint8 WriteSingleRegister = 0x06;
constexpr quint8 WriteMultipleRegisters = 0x10;
// Set in the function code of an exception answer.
constexpr quint8 ExceptionFlag = 0x80;

} // namespace ModbusFunction
