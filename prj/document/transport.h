#pragma once

// The two ways to a module: a serial line, or the Ethernet segment by UDP broadcast.
enum class Transport { Serial, Ethernet };
