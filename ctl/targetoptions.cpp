/*
 * Declares the options that name a module to the parser, then turns the parsed values into a link
 * target and a request timing. addTo() must come before the parsing, read() after it. take() runs
 * read() first, because the default timing is worked out from the target that read() fills. On a
 * refusal the reading methods return false with a message in *error.
 */
#include "targetoptions.h"

#include "comm/lib/modbus/udprequesttracker.h"
#include "prj/session/seriallinecodes.h"
#include "prj/session/serialopening.h"

#include <QRegularExpression>

namespace {

const int kMostMs = 600000;
const int kMostRetries = 20;
const int kLowestAddress = 1;
const int kHighestAddress = 247;
const int kHighestBaud = 4000000;

const QRegularExpression kUidPattern(QStringLiteral("^[0-9a-fA-F]{24}$"));

// %1: the settle time after the command.
const char kHelp[] =
    "Target: --uid UID for a module on the Ethernet segment (UDP broadcast), or --serial PORT [--baud B]\n"
    "[--parity none|odd|even] [--stop-bits 1|2] --address A [--no-switch] for a module on a serial line.\n"
    "On a serial line the ASCII-to-Modbus command goes out first, then %1 ms later the Modbus connect, as\n"
    "the window does; --no-switch skips the command for a module already in Modbus RTU.";

} // namespace

QString TargetOptions::help()
{
    return QString::fromLatin1(kHelp).arg(SerialOpening::kSwitchSettleMs);
}

void TargetOptions::addTo(CommandParser &command)
{
    command.addOptions({uid, serial, baud, parity, stopBits, address, noSwitch});
    addTimingTo(command);
}

void TargetOptions::addTimingTo(CommandParser &command)
{
    command.addOptions({timeout, retries});
}

bool TargetOptions::given(const CommandParser &command) const
{
    const QCommandLineParser &parser = command.parser();
    // --baud, --parity, --stop-bits and --no-switch do not count: they describe a line but name no
    // module.
    return parser.isSet(uid) || parser.isSet(serial) || parser.isSet(address);
}

// *target is filled step by step, so after false it may already hold a transport and some fields;
// use it only after true.
bool TargetOptions::read(const CommandParser &command, LinkTarget *target, QString *error) const
{
    const QCommandLineParser &parser = command.parser();
    // Equal means that both or neither was given: two modules named, or none.
    if (parser.isSet(uid) == parser.isSet(serial)) {
        *error = QStringLiteral("name one module: --uid UID or --serial PORT --address A");
        return false;
    }
    if (parser.isSet(uid)) {
        target->transport = Transport::Ethernet;
        target->uid = parser.value(uid).toLower();
        // The pattern alone cannot tell one module's uid from the one that stands for all modules,
        // hence the second check.
        if (!kUidPattern.match(target->uid).hasMatch() || UdpRequestTracker::isAllModules(target->uid)) {
            *error = QStringLiteral("--uid takes the 24 hexadecimal digits of one module, not \"%1\"")
                         .arg(parser.value(uid));
            return false;
        }
        // Returns before the serial options are looked at, so --baud or --address beside --uid
        // changes nothing here.
        return true;
    }
    target->transport = Transport::Serial;
    target->portName = parser.value(serial);
    // --address has no default, unlike --baud, --parity and --stop-bits, whose values read below
    // may be the defaults.
    if (!parser.isSet(address)) {
        *error = QStringLiteral("--serial needs --address A, the module's Modbus address");
        return false;
    }
    if (!command.number(address, kLowestAddress, kHighestAddress, &target->address, error) ||
        !command.number(baud, 1, kHighestBaud, &target->baud, error)) {
        return false;
    }
    if (!SerialLineCodes::parityFromName(parser.value(parity), &target->parity)) {
        *error = QStringLiteral("--parity takes none, odd or even, not \"%1\"").arg(parser.value(parity));
        return false;
    }
    if (!SerialLineCodes::stopBitsFromCount(parser.value(stopBits), &target->stopBits)) {
        *error = QStringLiteral("--stop-bits takes 1 or 2, not \"%1\"").arg(parser.value(stopBits));
        return false;
    }
    target->modeSwitch = parser.isSet(noSwitch) ? LinkTarget::ModeSwitch::Skip : LinkTarget::ModeSwitch::Send;
    return true;
}

bool TargetOptions::take(const CommandParser &command, QString *error)
{
    return read(command, &where, error) && readTiming(command, where, &requestTiming, error);
}

bool TargetOptions::readTiming(const CommandParser &command, const LinkTarget &target,
                               ModuleChannel::Timing *timing, QString *error) const
{
    const ModuleChannel::Timing defaults = ModuleChannel::defaultTiming(target);
    int timeoutMs = defaults.timeoutMs;
    // attempts counts the first sending, retries does not: 3 attempts are 2 retries, and --retries
    // 0 gives 1 attempt.
    int retryCount = defaults.attempts - 1;
    if (!command.number(timeout, 1, kMostMs, &timeoutMs, error) ||
        !command.number(retries, 0, kMostRetries, &retryCount, error)) {
        return false;
    }
    // Written once both numbers have passed, so a refusal leaves *timing as it was.
    timing->timeoutMs = timeoutMs;
    timing->attempts = retryCount + 1;
    return true;
}
