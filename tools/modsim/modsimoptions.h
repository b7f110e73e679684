#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include "faultsettings.h"
#include "serialsettings.h"
#include "simmodule.h"

// The command line of modsim, checked as a whole before anything opens.
class ModsimOptions
{
public:
    enum class Link { Serial, Udp, ListOnly };

    // Parses the process's arguments; false with a message in *error when they
    // do not make a run. --help and --version exit inside.
    bool parse(const QStringList &arguments, QString *error);

    Link link = Link::Serial;
    SerialSettings serial;
    int modules = 1;
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint64 seed = 1;
    bool hasInterfaceMask = false;
    quint32 interfaceMask = 0;
    QString profilePath;
    QString journalPath;
    int restartMs = 3000;
    // --strict: only the functions of the module contract (0x03, 0x10).
    SimModule::FunctionSet functionSet = SimModule::FunctionSet::Lenient;
    FaultSettings faults;
};
