/*
 * Searches a serial line for modules and lists those that answer. take() turns the option texts
 * into a plan of rates, parities and an address range, and run() gives that plan to a SerialScan
 * and waits in a local event loop until it finishes. Hits are collected as they arrive, so a scan
 * that is interrupted or loses its port still lists them. Progress, hits and messages go to the
 * error stream and the final list to the output stream, so the list can be redirected alone.
 */
#include "scancommand.h"

#include "commandparser.h"
#include "console.h"
#include "errorreport.h"
#include "exitcode.h"
#include "factwording.h"
#include "formatoption.h"
#include "interruptwatcher.h"
#include "prj/document/codetables.h"
#include "prj/session/seriallinecodes.h"
#include "prj/session/serialopening.h"
#include "prj/session/serialscan.h"
#include "reportprinter.h"
#include "texttable.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const char kSummary[] = "find the modules on a serial line whose address or rate is unknown";
// Returns the cursor to the start of the line and erases to its end, so a shorter text leaves no
// remains of a longer one.
const char kClearLine[] = "\r\033[K";
const int kLowestAddress = 1;
// Modbus gives single devices the addresses 1 to 247. Address 0 is the broadcast, which no device
// answers, so it cannot be scanned.
const int kHighestAddress = 247;
const int kMsPerSecond = 1000;
// The limit holds for each address: at 5000 ms, 247 addresses add 1235 s, over 20 minutes, for
// each line setting.
const int kMostExtraWaitMs = 5000;

QString commandDescription()
{
    // arg() applies to this literal alone, before the exit codes are appended, so a percent sign
    // in that text would be left as it is. The settle time shown comes from the constant itself.
    return QStringLiteral(
               "Reads the device information of every address at every rate and parity given, one\n"
               "address at a time, and lists each module that answers: address, rate, parity, model\n"
               "and uid. Nothing is written to any module. Progress goes to standard error.\n\n"
               "A silent address costs only what the line needs: the request's and the answer's\n"
               "time on the line, a margin of 10 characters and 20 ms for the adapter and the\n"
               "system: 247 addresses take about 32 s at 9600 bit/s and 9 s at 115200 bit/s; the\n"
               "default, every rate at no parity, about 4 minutes. The first line says how long at most.\n"
               "--switch first sends each address the ASCII-to-Modbus command, for modules still in\n"
               "their factory protocol; each address then also waits for the command to leave the\n"
               "line and %1 ms for the module to settle, about 0.4 s more an address: some 95 s\n"
               "more for 247 addresses, for each rate and parity. A module it finds stays in\n"
               "Modbus RTU until it restarts. --extra-wait adds to every address's wait.\n\n"
               "Examples:\n"
               "  confdevctl scan --serial /dev/ttyUSB0\n"
               "  confdevctl scan --serial /dev/ttyUSB0 --bauds 9600,19200 --parity none,even "
               "--addresses 1-32\n"
               "  confdevctl scan --serial /dev/ttyUSB0 --bauds 9600 --switch --format csv > found.csv\n\n")
               .arg(SerialOpening::kSwitchSettleMs) +
           QLatin1String(kExitCodesHelp);
}

// Serves as the default of --bauds, in its help and in the error of readBauds(). It is built from
// the same table that readBauds() checks against, so the default is accepted by the same path as
// typed text.
QString defaultBauds()
{
    QStringList names;
    for (const qint64 baud : CodeTables::uartBauds) {
        names << QString::number(baud);
    }
    return names.join(QLatin1Char(','));
}

// Describes the options and converts their values into a plan. The values themselves stay in the
// parser, so one constant object is enough.
struct SerialScanOptions
{
    QCommandLineOption serial{QStringLiteral("serial"), QStringLiteral("The serial port to scan (required)."),
                              QStringLiteral("PORT")};
    QCommandLineOption bauds{
        QStringLiteral("bauds"),
        QStringLiteral("The rates to try, in order (default every rate a module takes: %1).")
            .arg(defaultBauds()),
        QStringLiteral("B,..."), defaultBauds()};
    QCommandLineOption parity{
        QStringLiteral("parity"),
        QStringLiteral("The parities to try at each rate: none, odd, even (default none)."),
        QStringLiteral("P,..."), QStringLiteral("none")};
    QCommandLineOption stopBits{QStringLiteral("stop-bits"), QStringLiteral("1 or 2 (default 1)."),
                                QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption addresses{QStringLiteral("addresses"),
                                 QStringLiteral("The addresses to ask, A-B or A (default 1-247)."),
                                 QStringLiteral("A-B"), QStringLiteral("1-247")};
    QCommandLineOption modeSwitch{QStringLiteral("switch"),
                                  QStringLiteral("Send each address the ASCII-to-Modbus command first.")};
    QCommandLineOption extraWait{
        QStringLiteral("extra-wait"),
        QStringLiteral(
            "Milliseconds added to each address's wait, for a line slower than its rate (a serial\n"
            "server over a network; default 0)."),
        QStringLiteral("MS"), QStringLiteral("0")};

    void addTo(CommandParser &command) const
    {
        command.addOptions({serial, bauds, parity, stopBits, addresses, modeSwitch, extraWait});
    }
    // Returns false with the error set at the first bad value. Plan fields filled before that keep
    // their new values, so the plan is to be used only after true.
    bool read(const CommandParser &command, SerialScanPlan *plan, QString *error) const;
};

// Keeps the order given and drops repeats: "9600, 19200,9600" gives 9600 and 19200.
bool readBauds(const QString &text, QVector<int> *bauds, QString *error)
{
    bauds->clear();
    // split() keeps empty parts, so "9600," has an empty second item, which is refused below. A
    // successful call therefore leaves at least one rate.
    for (const QString &item : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int baud = item.trimmed().toInt(&ok);
        if (!ok || !CodeTables::uartBauds.contains(baud)) {
            *error = QStringLiteral("--bauds takes rates among %1, not \"%2\"").arg(defaultBauds(), item);
            return false;
        }
        // A repeated rate would have the whole address range asked again at the same setting.
        if (!bauds->contains(baud)) {
            bauds->append(baud);
        }
    }
    return true;
}

// Works as readBauds() does: the order is kept, repeats are dropped, and an empty or unknown name
// is refused.
bool readParities(const QString &text, QVector<QSerialPort::Parity> *parities, QString *error)
{
    parities->clear();
    for (const QString &item : text.split(QLatin1Char(','))) {
        QSerialPort::Parity parity = QSerialPort::NoParity;
        if (!SerialLineCodes::parityFromName(item.trimmed(), &parity)) {
            *error = QStringLiteral("--parity takes none, odd or even, not \"%1\"").arg(item);
            return false;
        }
        if (!parities->contains(parity)) {
            parities->append(parity);
        }
    }
    return true;
}

bool readAddresses(const QString &text, SerialScanPlan *plan, QString *error)
{
    // At most three digits a number, so the conversions below cannot overflow. The pattern is
    // static and built once.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,3})(?:-(\\d{1,3}))?$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    const int first = match.captured(1).toInt();
    // A single address is a range of one: "7" has no second capture and gives 7 to 7, while "1-32"
    // gives 1 to 32.
    const int last = match.captured(2).isEmpty() ? first : match.captured(2).toInt();
    // Without a match the captures are empty and convert to 0, so reading them beforehand does no
    // harm. Besides malformed text this refuses "0-5", "1-300" and the reversed "32-1".
    if (!match.hasMatch() || first < kLowestAddress || last > kHighestAddress || first > last) {
        *error = QStringLiteral("--addresses takes A-B or A, addresses from %1 to %2, not \"%3\"")
                     .arg(kLowestAddress)
                     .arg(kHighestAddress)
                     .arg(text);
        return false;
    }
    // The plan is changed only once the whole range has been accepted.
    plan->firstAddress = first;
    plan->lastAddress = last;
    return true;
}

bool SerialScanOptions::read(const CommandParser &command, SerialScanPlan *plan, QString *error) const
{
    const QCommandLineParser &parser = command.parser();
    // The port has no default, and an option given with an empty value counts as missing.
    if (!parser.isSet(serial) || parser.value(serial).isEmpty()) {
        *error = QStringLiteral("name the serial port: --serial PORT");
        return false;
    }
    plan->portName = parser.value(serial);
    plan->sendModeSwitch = parser.isSet(modeSwitch);
    // Without --stop-bits the parser returns the option's default, "1", so this check covers both
    // cases.
    if (!SerialLineCodes::stopBitsFromCount(parser.value(stopBits), &plan->stopBits)) {
        *error = QStringLiteral("--stop-bits takes 1 or 2, not \"%1\"").arg(parser.value(stopBits));
        return false;
    }
    // The chain stops at the first failure, so a later check cannot overwrite its error text.
    return command.number(extraWait, 0, kMostExtraWaitMs, &plan->extraWaitMs, error) &&
           readBauds(parser.value(bauds), &plan->bauds, error) &&
           readParities(parser.value(parity), &plan->parities, error) &&
           readAddresses(parser.value(addresses), plan, error);
}

QString lineSetting(int baud, QSerialPort::Parity parity)
{
    return QStringLiteral("%1 %2").arg(baud).arg(SerialLineCodes::parityName(parity));
}

// On a terminal one line that keeps its place; elsewhere a line as each
// line setting begins, so a log stays short.
void reportProgress(int done, int total, int baud, QSerialPort::Parity parity, int address,
                    const SerialScanPlan &plan)
{
    if (Console::errorIsTerminal()) {
        // No newline ends this line, so the next writer has to clear it first, as reportFound()
        // and the end of run() do.
        Console::err() << kClearLine
                       << QStringLiteral("[%1/%2] %3, address %4")
                              .arg(done)
                              .arg(total)
                              .arg(lineSetting(baud, parity))
                              .arg(address);
    } else if (address == plan.firstAddress) {
        Console::err() << QStringLiteral("[%1/%2] scanning %3, addresses %4-%5\n")
                              .arg(done)
                              .arg(total)
                              .arg(lineSetting(baud, parity))
                              .arg(plan.firstAddress)
                              .arg(plan.lastAddress);
    }
    // Needed for the terminal form above all: a line without a newline could otherwise sit in the
    // buffer unseen.
    Console::err().flush();
}

void reportFound(const SerialScanHit &hit)
{
    // Wipes the progress line, so the hit gets a line of its own; the next progress report draws a
    // new one below.
    if (Console::errorIsTerminal()) {
        Console::err() << kClearLine;
    }
    // Setting, model and uid go in through one arg() call. The model text comes from the device,
    // and a "%4" in it would otherwise be replaced by the uid.
    Console::err() << QStringLiteral("found address %1 at %2: %3 %4\n")
                          .arg(hit.address)
                          .arg(lineSetting(hit.baud, hit.parity), Console::visible(hit.device.model),
                               hit.device.uid);
    Console::err().flush();
}

void print(const QVector<SerialScanHit> &hits, TextTable::Format format)
{
    TextTable table({{QStringLiteral("address"), QStringLiteral("address")},
                     {QStringLiteral("baud"), QStringLiteral("baud")},
                     {QStringLiteral("parity"), QStringLiteral("parity")},
                     {QStringLiteral("model"), QStringLiteral("model")},
                     {QStringLiteral("uid"), QStringLiteral("uid")}},
                    QStringLiteral("modules"));
    for (const SerialScanHit &hit : hits) {
        // Only the table gets the model through Console::visible(); JSON and CSV get the text as
        // the module sent it. Address and rate are also passed as numbers, so they need not appear
        // as strings in typed output.
        table.addRow(
            {QString::number(hit.address), QString::number(hit.baud), SerialLineCodes::parityName(hit.parity),
             format == TextTable::Format::Table ? Console::visible(hit.device.model) : hit.device.model,
             hit.device.uid},
            {{QStringLiteral("address"), hit.address}, {QStringLiteral("baud"), hit.baud}});
    }
    // An empty table is not printed, since run() says in words that no module answered. The other
    // formats are printed even without rows, so their reader gets well-formed output.
    if (table.rowCount() > 0 || format != TextTable::Format::Table) {
        table.print(Console::out(), format);
    }
    Console::out().flush();
}

// The options, made once: the parser matches them by name.
const SerialScanOptions &scanOptions()
{
    // Built at the first call, then shared by declare() and take().
    static const SerialScanOptions options;
    return options;
}

} // namespace

QString ScanCommand::summary() const
{
    return QLatin1String(kSummary);
}

QString ScanCommand::description() const
{
    return commandDescription();
}

void ScanCommand::declare(CommandParser &parser)
{
    scanOptions().addTo(parser);
    format.addTo(parser);
}

bool ScanCommand::take(const CommandParser &parsed, QString *error)
{
    // If the format is refused, the scan options are not read and the plan keeps its defaults.
    return format.read(parsed, &printFormat, error) && scanOptions().read(parsed, &plan, error);
}

int ScanCommand::run()
{
    // The number of settings is rates times parities: two rates at two parities make 4. The time
    // is rounded up to whole seconds, 2000 ms to 2 and 2001 ms to 3, so the "at most" stays true.
    Console::err() << QStringLiteral("scanning %1 address(es) at %2 line setting(s), at most %3 s\n")
                          .arg(plan.addressCount())
                          .arg(plan.bauds.size() * plan.parities.size())
                          .arg((SerialScan::longestMs(plan) + kMsPerSecond - 1) / kMsPerSecond);
    // Declared before the loop, which is the context of the connections below, so it outlives the
    // slots that hold a reference to it.
    QVector<SerialScanHit> hits;
    SerialScan scan;
    QEventLoop loop;
    SerialScan::Outcome outcome = SerialScan::Outcome::Done;
    QString portError;
    QObject::connect(&scan, &SerialScan::progress, &loop,
                     [this](int done, int total, int baud, QSerialPort::Parity parity, int address) {
                         reportProgress(done, total, baud, parity, address, plan);
                     });
    // Stored at once and not at the end, so no hit is lost if the scan stops early.
    QObject::connect(&scan, &SerialScan::found, &loop, [&hits](const SerialScanHit &hit) {
        hits.append(hit);
        reportFound(hit);
    });
    // The outcome and reason are stored before quit(), because run() reads them as soon as the
    // loop returns.
    QObject::connect(&scan, &SerialScan::finished, &loop,
                     [&](SerialScan::Outcome how, const QString &reason) {
                         outcome = how;
                         portError = reason;
                         loop.quit();
                     });
    // Ctrl-C ends the scan where it stands; what was found is still listed.
    const InterruptWatcher interrupts;
    // Connected before start(), so an interrupt in the first moments also cancels. The cancelled
    // scan is expected to report through finished, which is what ends the loop.
    QObject::connect(&interrupts, &InterruptWatcher::interrupted, &scan, &SerialScan::cancel);
    scan.start(plan);
    // A scan can be over when start() returns, for example if the port does not open. quit() would
    // then have been called before the loop ran, where it has no effect, and exec() would wait
    // with nothing left to end it.
    if (scan.isRunning()) {
        loop.exec();
    }
    // Removes the last progress line before any closing message is written.
    if (Console::errorIsTerminal()) {
        Console::err() << kClearLine;
    }
    // A failure with a reason is worded as a port that did not open; one without a reason gets the
    // plain sentence.
    if (outcome == SerialScan::Outcome::PortFailed) {
        ErrorReport::error(
            name(), portError.isEmpty()
                        ? QStringLiteral("the serial port %1 failed").arg(plan.portName)
                        : ErrorReport::serialNotOpened(
                              plan.portName, FactWording::linkFailure({LinkFailure::Reason::SerialNotOpened,
                                                                       plan.portName, portError})));
        // The port may fail midway, so modules found before that are listed even though the
        // command fails.
        print(hits, printFormat);
        return ExitPortUnavailable;
    }
    // An interruption does not decide the exit code. With one hit the command still returns
    // ExitDone, and with none it goes on to ExitNotAnswering.
    if (outcome == SerialScan::Outcome::Cancelled) {
        ReportPrinter::notes({QStringLiteral("scan interrupted: the addresses after it were not asked")});
    }
    print(hits, printFormat);
    if (hits.isEmpty()) {
        ErrorReport::error(name(), QStringLiteral("no module answered"));
        return ExitNotAnswering;
    }
    // The count goes to the error stream, so redirected JSON or CSV holds nothing but the list.
    Console::err() << QStringLiteral("scan: %1 module(s) found\n").arg(hits.size());
    Console::err().flush();
    return ExitDone;
}
