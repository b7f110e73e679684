/*
 * Turns the argument list into the fields of ModsimOptions, or into one error message. The options
 * are declared together in OptionSet, and parse registers them, lets QCommandLineParser split the
 * arguments, then converts and range-checks the values group by group: link, serial line, modules,
 * faults. The checks stop at the first value that does not fit, so a command line with two
 * mistakes reports one of them. Only text, numbers and block names are examined here; no port,
 * socket, profile or journal is opened. The choice of the raw serial engine comes last because it
 * depends on the faults collected before it.
 */
#include "modsimoptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "registerstore.h"

namespace {

// The text --help prints above the option list. Lines end only at the \n marks, not where the
// literals are split, and the doubled backslashes print a literal \r\n. It is converted with
// fromLatin1, so a character outside Latin-1 would come out garbled.
const char kDescription[] =
    "Simulates the configurable communication modules for confdev: one module on a serial line, or any "
    "number\n"
    "of modules on an Ethernet segment. Every module holds the nine register blocks (UART 0x0515, Ethernet\n"
    "0xA100, CAN 0xA200, MQTT 0xA300-0xA600, device information 0xA000, command 0x051F), answers read "
    "holding\n"
    "registers (0x03), write single register (0x06) and write multiple registers (0x10), and an exception "
    "for\n"
    "anything else (unknown range: 2, write to 0xA000 or read of 0x051F: 2, bad value or size: 3, other\n"
    "function: 1). A write shows at once; the commit word 0x5A51 keeps it; the restart word 0x5AA2 is "
    "answered,\n"
    "then the module drops uncommitted changes and is silent for --restart-ms. With --strict it answers only "
    "the\n"
    "functions of the module contract, 0x03 and 0x10: write single register (0x06) gets exception 1 "
    "(illegal\n"
    "function), journaled as a request with function 6 and a reply with exception 1.\n"
    "\n"
    "Serial: --serial PORT (a path such as a socat pseudo-terminal). The module starts in its ASCII protocol "
    "and\n"
    "switches to Modbus RTU on the line \"$<a1><a2>CM_ZTASCII_TO_MODBUSRTU\\r\\n\" for its address, a1/a2 = "
    "'0' plus\n"
    "the high/low nibble (':' to '?' for 10 to 15). Other lines are ignored. In Modbus RTU it is the "
    "toolkit's\n"
    "QModbusRtuSerialSlave; the faults --delay-ms, --pace, --wrong-crc and --garbage use modsim's own RTU "
    "framing\n"
    "instead. After a restart it runs the protocol of its committed UART register 1 (0 ASCII, else Modbus "
    "RTU).\n"
    "\n"
    "Ethernet: --udp listens on UDP port 52685 and answers each accepted request (the module's own id or "
    "all\n"
    "ones, right length and checksum) with one datagram per module to the sender's address, port 52445. It "
    "runs\n"
    "only inside the private network namespace of scripts/netns-run and refuses to start anywhere else.\n"
    "\n"
    "Predicting modules: ids, MACs, model names and interface masks follow from --seed and the module's "
    "index\n"
    "(0 .. N-1) and nothing else. --list prints them as JSON lines {\"index\",\"uid\",\"mac\",\"model\",\n"
    "\"interfaceMask\"} and exits without opening a port or socket; give it the same --seed, --modules,\n"
    "--interface-mask and --profile as the run.\n"
    "\n"
    "Journal: --journal FILE appends one JSON line per request received, reply sent and event, flushed per "
    "line\n"
    "(format in tools/modsim/README.md). It holds the register values written, passwords and secrets "
    "included:\n"
    "it is a test aid, keep it away from real configurations.\n"
    "\n"
    "On start modsim prints one line beginning with \"ready\" on standard output; it runs until it is "
    "terminated,\n"
    "or until its serial line goes away (exit 1). Exit 2: bad command line; 1: port or socket cannot be "
    "opened;\n"
    "3: --udp outside the private network.";

// The options as members, so that parse registers and queries the same objects and a name is
// spelled once. A default given here is what parser.value() returns for an absent option, while
// isSet() stays false. Defaults run through the same checks as typed values, so each must lie in
// the range parse accepts.
struct OptionSet
{
    // Has no default: its presence selects the serial link, and without it the port name is empty.
    QCommandLineOption serial{QStringLiteral("serial"),
                              QStringLiteral("Simulate one module on serial port <port>."),
                              QStringLiteral("port")};
    QCommandLineOption baud{QStringLiteral("baud"), QStringLiteral("Serial bit rate (default 9600)."),
                            QStringLiteral("rate"), QStringLiteral("9600")};
    QCommandLineOption parity{QStringLiteral("parity"),
                              QStringLiteral("Serial parity: none, odd or even (default none)."),
                              QStringLiteral("parity"), QStringLiteral("none")};
    QCommandLineOption stopBits{QStringLiteral("stop-bits"),
                                QStringLiteral("Serial stop bits: 1 or 2 (default 1)."), QStringLiteral("n"),
                                QStringLiteral("1")};
    // The range leaves out 0, which RTU uses for broadcasts, and the addresses above 247, which
    // Modbus reserves.
    QCommandLineOption address{
        QStringLiteral("address"),
        QStringLiteral("Modbus device address of the serial module, 1-247 (default 1)."), QStringLiteral("n"),
        QStringLiteral("1")};
    QCommandLineOption startIn{
        QStringLiteral("start-in"),
        QStringLiteral("Protocol the serial module starts in: ascii or modbus (default ascii)."),
        QStringLiteral("protocol"), QStringLiteral("ascii")};
    // A request for the toolkit is overridden at the end of parse when a chosen fault needs the
    // raw framing.
    QCommandLineOption rtuEngine{
        QStringLiteral("rtu-engine"),
        QStringLiteral("Modbus RTU side: toolkit (QModbusRtuSerialSlave) or raw (modsim's own "
                       "framing). Default toolkit; the wire faults always use raw."),
        QStringLiteral("engine"), QStringLiteral("toolkit")};
    // A flag without a value. Exactly one of this and --serial must be given, unless --list is.
    QCommandLineOption udp{QStringLiteral("udp"),
                           QStringLiteral("Simulate Ethernet modules on UDP port 52685.")};
    QCommandLineOption modules{QStringLiteral("modules"),
                               QStringLiteral("Number of Ethernet modules (default 1)."), QStringLiteral("n"),
                               QStringLiteral("1")};
    QCommandLineOption bind{
        QStringLiteral("bind"),
        QStringLiteral("Local address of the UDP socket (default 0.0.0.0; a unicast address "
                       "receives no broadcasts on Linux)."),
        QStringLiteral("address"), QStringLiteral("0.0.0.0")};
    // Read as an unsigned 64-bit number, so it takes a wider range than the other integer options.
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("Seed of the module ids, MACs, models, masks and of --drop-share "
                                           "(default 1)."),
                            QStringLiteral("n"), QStringLiteral("1")};
    QCommandLineOption list{QStringLiteral("list"),
                            QStringLiteral("Print the modules as JSON lines and exit; opens nothing.")};
    // No default, so that an absent mask can be told from a given one; parse records the
    // difference in hasInterfaceMask.
    QCommandLineOption interfaceMask{
        QStringLiteral("interface-mask"),
        QStringLiteral("Interface mask of every module (registers 16-17 of 0xA000), "
                       "e.g. 0x91: bits 0-3 serial, 4-6 CAN, 7 Ethernet."),
        QStringLiteral("mask")};
    QCommandLineOption profile{
        QStringLiteral("profile"),
        QStringLiteral("JSON profile applied to every module: model, interfaceMask and "
                       "register contents (see README.md)."),
        QStringLiteral("file")};
    QCommandLineOption journal{
        QStringLiteral("journal"),
        QStringLiteral("Append the journal (JSON lines) to <file>. It contains the values "
                       "written, passwords included."),
        QStringLiteral("file")};
    QCommandLineOption strict{
        QStringLiteral("strict"),
        QStringLiteral("Answer only the functions of the module contract, read holding registers (0x03) and "
                       "write multiple registers (0x10); write single register (0x06) gets exception 1.")};
    QCommandLineOption restartMs{QStringLiteral("restart-ms"),
                                 QStringLiteral("Silent time after the restart word (default 3000)."),
                                 QStringLiteral("ms"), QStringLiteral("3000")};
    QCommandLineOption silent{QStringLiteral("silent"),
                              QStringLiteral("Fault: never answer (the journal lists each "
                                             "request as dropped, reason fault).")};
    QCommandLineOption delayMs{QStringLiteral("delay-ms"),
                               QStringLiteral("Fault: send every reply <ms> late."), QStringLiteral("ms"),
                               QStringLiteral("0")};
    // Refused for a serial link when above 0; the default of 0 passes there.
    QCommandLineOption busyMs{QStringLiteral("busy-ms"),
                              QStringLiteral("Fault (UDP): each module takes one request at a time and "
                                             "answers it <ms> after taking it up; the others wait."),
                              QStringLiteral("ms"), QStringLiteral("0")};
    QCommandLineOption exceptionBlock{
        QStringLiteral("exception-block"),
        QStringLiteral("Fault: answer every request touching <block> with an "
                       "exception; block = uart, eth, can, mqtt1-mqtt4, info, command "
                       "or its start address (A100)."),
        QStringLiteral("block")};
    // Checked even when --exception-block is absent; the default of 4 passes.
    QCommandLineOption exceptionCode{QStringLiteral("exception-code"),
                                     QStringLiteral("Exception code for --exception-block (default 4)."),
                                     QStringLiteral("code"), QStringLiteral("4")};
    QCommandLineOption unwrittenBlock{
        QStringLiteral("unwritten-block"),
        QStringLiteral("Fault: acknowledge every write to <block> but keep its old values."),
        QStringLiteral("block")};
    QCommandLineOption alteredBlock{QStringLiteral("altered-block"),
                                    QStringLiteral("Fault: acknowledge every write to <block> but store each "
                                                   "register after register 0 one higher than sent."),
                                    QStringLiteral("block")};
    QCommandLineOption wrongCrc{
        QStringLiteral("wrong-crc"),
        QStringLiteral("Fault: spoil the CRC (serial) or checksum (UDP) of every reply.")};
    // A second name for the same fault: parse joins both flags into faults.wrongCheck, and giving
    // both changes nothing.
    QCommandLineOption wrongChecksum{QStringLiteral("wrong-checksum"),
                                     QStringLiteral("Same as --wrong-crc.")};
    QCommandLineOption dropShare{
        QStringLiteral("drop-share"),
        QStringLiteral("Fault: ignore this share (0-1) of the requests, chosen by --seed."),
        QStringLiteral("share"), QStringLiteral("0")};
    // The limit of 200 is enforced in parse, not by the parser.
    QCommandLineOption garbage{QStringLiteral("garbage"),
                               QStringLiteral("Fault: send <n> noise bytes before each reply (UDP: one noise "
                                              "datagram)."),
                               QStringLiteral("n"), QStringLiteral("0")};
    QCommandLineOption pace{
        QStringLiteral("pace"),
        QStringLiteral("Serial: hold each reply for the wire time of request and reply at the "
                       "baud rate (11 bits a byte) plus --turnaround-ms.")};
    QCommandLineOption turnaroundMs{QStringLiteral("turnaround-ms"),
                                    QStringLiteral("Module reaction time added by --pace (default 2)."),
                                    QStringLiteral("ms"), QStringLiteral("2")};
    // 0 is a valid value with its own meaning, no limit, so the range check in parse starts at 0.
    QCommandLineOption udpBurst{QStringLiteral("udp-burst"),
                                QStringLiteral("UDP: replies sent per millisecond (default 50); 0 sends "
                                               "every reply at once."),
                                QStringLiteral("n"), QStringLiteral("50")};
};

// Converts text to an integer within minimum and maximum, both included. On failure *value keeps
// what it held, so a field keeps its default.
bool toInt(const QString &text, int minimum, int maximum, int *value)
{
    bool ok = false;
    // Base 0 follows the C notation: "16" and "0x10" both give 16, and "010" gives 8. Empty text,
    // trailing letters and numbers too large for an int clear ok.
    const int number = text.toInt(&ok, 0);
    if (!ok || number < minimum || number > maximum) {
        return false;
    }
    *value = number;
    return true;
}

// A block named by an option, when it is given.
bool blockOption(const QCommandLineParser &parser, const QCommandLineOption &option, int *block,
                 QString *error)
{
    // An absent option is no error and leaves *block alone, so the field keeps the value
    // FaultSettings gave it.
    if (!parser.isSet(option)) {
        return true;
    }
    *block = RegisterStore::blockByName(parser.value(option));
    // blockByName signals an unknown name with a negative index. The message then names the option
    // as typed, for example "--altered-block: no block xyz". Passing both texts to one arg() call
    // keeps a "%1" inside the user's text from being replaced.
    if (*block < 0) {
        *error = QStringLiteral("--%1: no block %2").arg(option.names().constFirst(), parser.value(option));
        return false;
    }
    return true;
}

} // namespace

// Expects the program name as the first element, as QCommandLineParser skips it. The fields are
// written as the checks go along, so after a false return those handled before the failure already
// hold new values; the object describes a run only after true. error must point to a string.
bool ModsimOptions::parse(const QStringList &arguments, QString *error)
{
    OptionSet o;
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    parser.addVersionOption();
    // Each member of OptionSet has to appear in one of these two calls. An option left out would
    // be refused as unknown on the command line, and asking for its value would give an empty
    // string.
    parser.addOptions(
        {o.serial,   o.baud,          o.parity,    o.stopBits, o.address, o.startIn,        o.rtuEngine,
         o.udp,      o.modules,       o.bind,      o.seed,     o.list,    o.interfaceMask,  o.profile,
         o.journal,  o.strict,        o.restartMs, o.silent,   o.delayMs, o.exceptionBlock, o.exceptionCode,
         o.wrongCrc, o.wrongChecksum, o.dropShare, o.garbage,  o.pace,    o.turnaroundMs,   o.udpBurst});
    parser.addOptions({o.unwrittenBlock, o.alteredBlock, o.busyMs});
    // parse() only reports errors, unlike process(), which would print them and exit. That lets
    // the caller decide what to do with the message, but it also means that help and version have
    // to be handled below.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // Comes before the link check, so --help works without --serial or --udp. showHelp and
    // showVersion end the process and do not return.
    if (parser.isSet(QStringLiteral("help"))) {
        parser.showHelp(0);
    }
    if (parser.isSet(QStringLiteral("version"))) {
        parser.showVersion();
    }
    // Stores the message and returns false, so that each check can report and leave in one
    // statement.
    auto fail = [error](const QString &message) {
        *error = message;
        return false;
    };

    // --list wins over --serial and --udp, which may then be given together or not at all. The
    // checks below still run, so a bad --baud also stops a listing.
    if (parser.isSet(o.list)) {
        link = Link::ListOnly;
    } else if (parser.isSet(o.udp) == parser.isSet(o.serial)) {
        // The two flags are equal when both or neither are given, and neither case names one link.
        return fail(QStringLiteral("give either --serial PORT or --udp (or --list)"));
    } else {
        link = parser.isSet(o.udp) ? Link::Udp : Link::Serial;
    }
    serial.portName = parser.value(o.serial);
    // Checked for each link, also when the serial settings go unused. The upper bound of 4000000
    // fits an int, as does each bound in this function.
    if (!toInt(parser.value(o.baud), 1, 4000000, &serial.baud)) {
        return fail(QStringLiteral("--baud must be a positive bit rate"));
    }
    // Lower case first, so "Even" and "EVEN" are accepted as well.
    const QString parityText = parser.value(o.parity).toLower();
    if (parityText == QLatin1String("none")) {
        serial.parity = QSerialPort::NoParity;
    } else if (parityText == QLatin1String("odd")) {
        serial.parity = QSerialPort::OddParity;
    } else if (parityText == QLatin1String("even")) {
        serial.parity = QSerialPort::EvenParity;
    } else {
        return fail(QStringLiteral("--parity must be none, odd or even"));
    }
    // Compared as text, not as a number, so "01" or "0x2" is refused although it would convert.
    const QString stopText = parser.value(o.stopBits);
    if (stopText != QLatin1String("1") && stopText != QLatin1String("2")) {
        return fail(QStringLiteral("--stop-bits must be 1 or 2"));
    }
    serial.stopBits = stopText == QLatin1String("2") ? QSerialPort::TwoStop : QSerialPort::OneStop;
    if (!toInt(parser.value(o.address), 1, 247, &serial.address)) {
        return fail(QStringLiteral("--address must be 1 to 247"));
    }
    const QString startText = parser.value(o.startIn).toLower();
    if (startText != QLatin1String("ascii") && startText != QLatin1String("modbus")) {
        return fail(QStringLiteral("--start-in must be ascii or modbus"));
    }
    serial.startInModbus = startText == QLatin1String("modbus");
    // Only checked here. The result is stored at the end, once the faults are known.
    const QString engineText = parser.value(o.rtuEngine).toLower();
    if (engineText != QLatin1String("toolkit") && engineText != QLatin1String("raw")) {
        return fail(QStringLiteral("--rtu-engine must be toolkit or raw"));
    }

    if (!toInt(parser.value(o.modules), 1, 20000, &modules)) {
        return fail(QStringLiteral("--modules must be 1 to 20000"));
    }
    // QHostAddress parses numeric addresses and looks up no names, so a host name leaves it null
    // and is refused.
    bindAddress = QHostAddress(parser.value(o.bind));
    if (bindAddress.isNull()) {
        return fail(QStringLiteral("--bind needs an IP address"));
    }
    bool ok = false;
    // Base 0 again, so the seed may be written in hex. A minus sign or a value beyond 64 bits
    // clears ok.
    seed = parser.value(o.seed).toULongLong(&ok, 0);
    if (!ok) {
        return fail(QStringLiteral("--seed must be a non-negative integer"));
    }
    // The test for presence is needed: without a default the text of an absent option is empty and
    // would fail the conversion. "0x91" gives 145, which sets bits 0, 4 and 7.
    if (parser.isSet(o.interfaceMask)) {
        interfaceMask = parser.value(o.interfaceMask).toUInt(&ok, 0);
        if (!ok) {
            return fail(QStringLiteral("--interface-mask must be a number such as 0x91"));
        }
        hasInterfaceMask = true;
    }
    // Empty when --profile is not given. A wrong path is not noticed here, since the file is not
    // touched.
    profilePath = parser.value(o.profile);
    functionSet = parser.isSet(o.strict) ? SimModule::FunctionSet::Contract : SimModule::FunctionSet::Lenient;
    journalPath = parser.value(o.journal);
    // At most one hour (3600000 ms), as for --delay-ms and --busy-ms. 0 is allowed.
    if (!toInt(parser.value(o.restartMs), 0, 3600000, &restartMs)) {
        return fail(QStringLiteral("--restart-ms must be 0 to 3600000"));
    }

    faults.silent = parser.isSet(o.silent);
    if (!toInt(parser.value(o.delayMs), 0, 3600000, &faults.delayMs)) {
        return fail(QStringLiteral("--delay-ms must be 0 to 3600000"));
    }
    if (!toInt(parser.value(o.busyMs), 0, 3600000, &faults.busyMs)) {
        return fail(QStringLiteral("--busy-ms must be 0 to 3600000"));
    }
    // Needs both values, so it follows the choice of the link and the conversion of --busy-ms. A
    // listing passes, as its link is neither serial nor UDP.
    if (faults.busyMs > 0 && link == Link::Serial) {
        return fail(
            QStringLiteral("--busy-ms is for --udp: a serial line already carries one request at a time"));
    }
    // The index stays as FaultSettings set it when the option is absent; a negative result of the
    // lookup is an unknown name.
    if (parser.isSet(o.exceptionBlock)) {
        faults.exceptionBlock = RegisterStore::blockByName(parser.value(o.exceptionBlock));
        if (faults.exceptionBlock < 0) {
            return fail(QStringLiteral("--exception-block: no block %1").arg(parser.value(o.exceptionBlock)));
        }
    }
    // 0 is excluded, and 255 is the most the single byte of a Modbus exception code can hold.
    if (!toInt(parser.value(o.exceptionCode), 1, 255, &faults.exceptionCode)) {
        return fail(QStringLiteral("--exception-code must be 1 to 255"));
    }
    // blockOption has already filled *error when it returns false, so this returns directly
    // instead of going through fail. The second option is not looked at when the first is wrong.
    if (!blockOption(parser, o.unwrittenBlock, &faults.unwrittenBlock, error) ||
        !blockOption(parser, o.alteredBlock, &faults.alteredBlock, error)) {
        return false;
    }
    faults.wrongCheck = parser.isSet(o.wrongCrc) || parser.isSet(o.wrongChecksum);
    faults.dropShare = parser.value(o.dropShare).toDouble(&ok);
    if (!ok || faults.dropShare < 0.0 || faults.dropShare > 1.0) {
        return fail(QStringLiteral("--drop-share must be between 0 and 1"));
    }
    if (!toInt(parser.value(o.garbage), 0, 200, &faults.garbageBytes)) {
        return fail(QStringLiteral("--garbage must be 0 to 200"));
    }
    // A switch of its own: --turnaround-ms alone is stored, but the raw engine adds it only when
    // pace is set.
    faults.pace = parser.isSet(o.pace);
    if (!toInt(parser.value(o.turnaroundMs), 0, 60000, &faults.turnaroundMs)) {
        return fail(QStringLiteral("--turnaround-ms must be 0 to 60000"));
    }
    if (!toInt(parser.value(o.udpBurst), 0, 1000000, &faults.udpBurst)) {
        return fail(QStringLiteral("--udp-burst must be 0 to 1000000"));
    }
    // Must stay after the last fault assignment, since needsRawSerial judges the faults as they
    // are now. With --rtu-engine toolkit and a fault that needs modsim's own framing, the result
    // is the raw engine.
    serial.rawEngine = engineText == QLatin1String("raw") || faults.needsRawSerial();
    return true;
}
