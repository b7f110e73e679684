/*
 * Simulates modules over UDP or on a serial line, or just lists their identities. main parses the
 * options, loads the profile, opens the journal, builds the modules and then hands them to the
 * host for the chosen link, which runs in the event loop. Standard output carries the list or the
 * ready line, errors go to standard error. Exit code 2 means unusable options, profile or journal,
 * 3 a refused network, and 1 a link that did not start or failed later.
 */
#include <QCoreApplication>
#include <QJsonDocument>
#include <QTextStream>
#include <cstdio>

#include "journal.h"
#include "modsimoptions.h"
#include "moduleprofile.h"
#include "privatenetwork.h"
#include "serialmodule.h"
#include "simmodule.h"
#include "udpmodulehost.h"

namespace {

void printError(const QString &message)
{
    QTextStream(stderr) << "modsim: " << message << '\n';
}

void printReady(const QString &text)
{
    QTextStream out(stdout);
    out << "ready " << text << '\n';
    // The process stays in its event loop after this, so a caller waiting on a pipe must not be
    // left with the line in a buffer.
    out.flush();
}

// Only a serial link copies its settings; otherwise the defaults of LineSettings stand. Parity
// other than odd or even is reported as 0, and stop bits other than two as 1.
LineSettings lineSettings(const ModsimOptions &options)
{
    LineSettings line;
    if (options.link == ModsimOptions::Link::Serial) {
        line.baud = options.serial.baud;
        line.parity = options.serial.parity == QSerialPort::OddParity    ? 1
                      : options.serial.parity == QSerialPort::EvenParity ? 2
                                                                         : 0;
        line.stopBits = options.serial.stopBits == QSerialPort::TwoStop ? 2 : 1;
        line.address = options.serial.address;
        line.protocol = options.serial.startInModbus ? 1 : 0;
    }
    return line;
}

// Later steps win: the seed and index give the identity, the profile changes it, and a mask from
// the options replaces both. Listing and running both come through here, so the same options give
// the same identities.
ModuleIdentity identityFor(const ModsimOptions &options, const ModuleProfile &profile, int index)
{
    ModuleIdentity identity = ModuleIdentity::generate(options.seed, index);
    profile.applyTo(&identity);
    if (options.hasInterfaceMask) {
        identity.interfaceMask = options.interfaceMask;
    }
    return identity;
}

QVector<SimModule *> makeModules(const ModsimOptions &options, const ModuleProfile &profile, Journal *journal,
                                 QObject *parent)
{
    const QString link =
        options.link == ModsimOptions::Link::Udp ? QStringLiteral("udp") : QStringLiteral("serial");
    // A serial line carries a single module, whatever number the options ask for.
    const int count = options.link == ModsimOptions::Link::Serial ? 1 : options.modules;
    const LineSettings line = lineSettings(options);
    QVector<SimModule *> modules;
    modules.reserve(count);
    for (int index = 0; index < count; ++index) {
        // The parent owns the modules; the returned vector only points to them.
        auto *module = new SimModule(identityFor(options, profile, index), link, parent);
        module->registers().loadDefaults(module->identity(), line, index);
        // Applied after the defaults, so that the profile's register values are the ones that
        // remain.
        profile.applyTo(&module->registers());
        module->setJournal(journal);
        module->setFaults(options.faults);
        module->setRestartMs(options.restartMs);
        module->setFunctionSet(options.functionSet);
        modules.append(module);
    }
    return modules;
}

int listModules(const ModsimOptions &options, const ModuleProfile &profile)
{
    QTextStream out(stdout);
    // The link is ListOnly here, so a port name is what marks a serial setup. With a port and four
    // modules asked for, one is listed, as makeModules would build.
    const int count = options.serial.portName.isEmpty() ? options.modules : 1;
    for (int index = 0; index < count; ++index) {
        const ModuleIdentity identity = identityFor(options, profile, index);
        out << QJsonDocument(identity.toJson(index)).toJson(QJsonDocument::Compact) << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));

    ModsimOptions options;
    QString error;
    if (!options.parse(QCoreApplication::arguments(), &error)) {
        printError(error + QStringLiteral(" (see modsim --help)"));
        return 2;
    }
    ModuleProfile profile;
    if (!options.profilePath.isEmpty() && !profile.load(options.profilePath, &error)) {
        printError(error);
        return 2;
    }
    // Listing opens no socket and no journal, so it also works where a UDP run would be refused.
    if (options.link == ModsimOptions::Link::ListOnly) {
        return listModules(options, profile);
    }
    // Checked before any socket exists: outside the private namespace nothing may be sent.
    QString why;
    if (options.link == ModsimOptions::Link::Udp && !PrivateNetwork::isInside(&why)) {
        printError(PrivateNetwork::refusalMessage(why));
        return 3;
    }
    Journal journal;
    if (!options.journalPath.isEmpty() && !journal.open(options.journalPath, &error)) {
        printError(QStringLiteral("cannot open the journal %1: %2").arg(options.journalPath, error));
        return 2;
    }
    // The modules keep a pointer to the journal even when no path was given; it is then not open
    // and its writers do nothing.
    const QVector<SimModule *> modules = makeModules(options, profile, &journal, &app);

    if (options.link == ModsimOptions::Link::Udp) {
        UdpModuleHost host(modules, &journal, options.faults, options.seed);
        if (!host.start(options.bindAddress, &error)) {
            printError(error);
            return 1;
        }
        printReady(QStringLiteral("udp %1:52685 modules %2")
                       .arg(options.bindAddress.toString())
                       .arg(modules.size()));
        // The host is local to this block, so the event loop has to run inside it.
        return app.exec();
    }

    SerialModule serial(modules.first(), &journal, options.serial, options.faults, options.seed);
    // A failure while the loop runs ends it with 1, which main then returns.
    QObject::connect(&serial, &SerialModule::failed, &app, [](const QString &message) {
        printError(message);
        QCoreApplication::exit(1);
    });
    if (!serial.start(&error)) {
        printError(error);
        return 1;
    }
    printReady(QStringLiteral("serial %1 address %2 %3")
                   .arg(options.serial.portName)
                   .arg(options.serial.address)
                   .arg(options.serial.startInModbus ? QStringLiteral("modbus") : QStringLiteral("ascii")));
    return app.exec();
}
