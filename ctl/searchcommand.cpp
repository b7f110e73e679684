/*
 * Broadcasts a search on the Ethernet segment, reads two configuration blocks of the modules that
 * answered and prints one table row per module. run() works with the settings that take() kept,
 * opens the scan, then hands the search result to readAll(), whose callbacks fill a map keyed by
 * uid. print() joins the search list with that map, so a module whose read failed still gets its
 * row. row() and machineValues() render the same facts twice, as text for people and as typed JSON
 * values.
 */
#include "searchcommand.h"

#include "commandparser.h"
#include "console.h"
#include "errorreport.h"
#include "exitcode.h"
#include "formatoption.h"
#include "prj/document/ipv4text.h"
#include "reportprinter.h"
#include "segmentscan.h"
#include "texttable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

namespace {

const char kSummary[] = "list the modules on the Ethernet segment";
const char kUnknown[] = "?";
const char kNone[] = "-";

QString commandDescription()
{
    return QStringLiteral(
               "Searches the Ethernet segment (UDP broadcast to every module) and lists what answered:\n"
               "uid, model, serial address, MAC, current IP address and interfaces. The serial address\n"
               "and the IP address are read from each module afterwards, as the window does.\n\n"
               "Examples:\n"
               "  confdevctl search\n"
               "  confdevctl search --rounds 3 --format csv > modules.csv\n\n") +
           QLatin1String(kExitCodesHelp);
}

// What the module's own blocks add to its search answer: "?" when they
// could not be read, "-" when it has no such interface.
QStringList row(const ModuleConfig::Device &device, const ModuleConfig *config)
{
    // The mask comes from the search answer, so it is known before any read. A module that
    // announces Uart but not Ethernet starts as "?" and "-"; once its Uart block is read with
    // devAddr 7, the first becomes "7".
    const QVector<ConfigBlock> blocks = announcedConfigBlocks(device.interfaceMask);
    QString address = QLatin1String(blocks.contains(ConfigBlock::Uart) ? kUnknown : kNone);
    QString ip = QLatin1String(blocks.contains(ConfigBlock::Ethernet) ? kUnknown : kNone);
    if (config && config->uart) {
        address = QString::number(config->uart->devAddr);
    }
    // The eth block only decides whether an address is shown; the text comes from the device's
    // currentIp, not from a field of the block.
    if (config && config->eth) {
        ip = ipv4ToText(config->device.currentIp);
    }
    return {device.uid, device.model,
            address,    macToText(device.mac),
            ip,         interfaceNames(device.interfaceMask).join(QLatin1Char(','))};
}

// For machines: the address a number, the interfaces a list, and null for
// what could not be read or does not exist.
QJsonObject machineValues(const ModuleConfig::Device &device, const ModuleConfig *config)
{
    // The pointer is tested first, as config is null for a module whose read failed.
    const bool hasAddress = config && config->uart;
    const bool hasIp = config && config->eth;
    // The keys must match the column keys in print(). The cast to int picks the number constructor
    // of QJsonValue, and a default QJsonValue is null.
    return {{QStringLiteral("address"), hasAddress ? QJsonValue(int(config->uart->devAddr)) : QJsonValue()},
            {QStringLiteral("ip"), hasIp ? QJsonValue(ipv4ToText(config->device.currentIp)) : QJsonValue()},
            {QStringLiteral("interfaces"), QJsonArray::fromStringList(interfaceNames(device.interfaceMask))}};
}

} // namespace

QString SearchCommand::summary() const
{
    return QLatin1String(kSummary);
}

QString SearchCommand::description() const
{
    return commandDescription();
}

void SearchCommand::declare(CommandParser &parser)
{
    scanOptions.addTo(parser);
    format.addTo(parser);
}

bool SearchCommand::take(const CommandParser &parsed, QString *error)
{
    // The second part is skipped when the first fails, so error holds one message.
    return scanOptions.take(parsed, error) && format.read(parsed, &printFormat, error);
}

int SearchCommand::run()
{
    SegmentScan scan(scanOptions.settings());
    const int result = scan.open(name());
    if (result != ExitDone) {
        return result;
    }
    const QVector<ModuleConfig::Device> modules = scan.search();
    QMap<QString, ModuleConfig> details;
    // readAll() returns when the reader has finished, so the captured reference to details stays
    // valid and the map is complete for print().
    scan.readAll(
        modules, {ConfigBlock::Uart, ConfigBlock::Ethernet},
        [&details](const ModuleConfig &config) { details.insert(config.device.uid, config); },
        [](const ModuleConfig::Device &device, const ExchangeFailure &failure) {
            ReportPrinter::notes({QStringLiteral("%1: %2").arg(device.uid, failure.text())});
        });
    // Printed before the test for an empty list, so a search without answers still gives its
    // output in the chosen format. Failed reads do not change the exit code.
    print(modules, details, printFormat);
    if (modules.isEmpty()) {
        ErrorReport::error(name(), QStringLiteral("no module answered"));
        return ExitNotAnswering;
    }
    return ExitDone;
}

void SearchCommand::print(const QVector<ModuleConfig::Device> &modules,
                          const QMap<QString, ModuleConfig> &details, TextTable::Format format)
{
    // The order of the columns must match the list that row() returns.
    TextTable table({{QStringLiteral("uid"), QStringLiteral("uid")},
                     {QStringLiteral("model"), QStringLiteral("model")},
                     {QStringLiteral("address"), QStringLiteral("address")},
                     {QStringLiteral("mac"), QStringLiteral("MAC")},
                     {QStringLiteral("ip"), QStringLiteral("current IP")},
                     {QStringLiteral("interfaces"), QStringLiteral("interfaces")}},
                    QStringLiteral("modules"));
    for (const ModuleConfig::Device &device : modules) {
        const auto found = details.constFind(device.uid);
        const ModuleConfig *config = found == details.constEnd() ? nullptr : &found.value();
        table.addRow(row(device, config), machineValues(device, config));
    }
    table.print(Console::out(), format);
}
