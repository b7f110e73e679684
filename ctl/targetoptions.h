#pragma once

#include "commandparser.h"
#include "prj/session/linktarget.h"
#include "prj/session/modulechannel.h"

#include <QCommandLineOption>
#include <QString>

// The options that name one module, common to the commands that talk to
// one: --uid UID (Ethernet) or --serial PORT with its line settings and
// --address; and how long a request waits and how often it is sent.
class TargetOptions
{
public:
    // The options' part of a command's help.
    static QString help();

    void addTo(CommandParser &command);
    // Whether any of the target options was given.
    bool given(const CommandParser &command) const;
    // Keeps the module and the timing the options name; false with a message
    // when they do not name one module.
    bool take(const CommandParser &command, QString *error);
    const LinkTarget &target() const { return where; }
    const ModuleChannel::Timing &timing() const { return requestTiming; }

    // False with a message when the options do not name one module.
    bool read(const CommandParser &command, LinkTarget *target, QString *error) const;
    // The request time-out and attempts for the target's transport.
    bool readTiming(const CommandParser &command, const LinkTarget &target, ModuleChannel::Timing *timing,
                    QString *error) const;

    // --timeout and --retries alone, for the commands that search the segment.
    void addTimingTo(CommandParser &command);

private:
    QCommandLineOption uid{QStringLiteral("uid"),
                           QStringLiteral("The module on the Ethernet segment, by uid."),
                           QStringLiteral("UID")};
    QCommandLineOption serial{QStringLiteral("serial"), QStringLiteral("The module on this serial port."),
                              QStringLiteral("PORT")};
    QCommandLineOption baud{QStringLiteral("baud"), QStringLiteral("Serial bit rate (default 9600)."),
                            QStringLiteral("B"), QStringLiteral("9600")};
    QCommandLineOption parity{QStringLiteral("parity"), QStringLiteral("none, odd or even (default none)."),
                              QStringLiteral("P"), QStringLiteral("none")};
    QCommandLineOption stopBits{QStringLiteral("stop-bits"), QStringLiteral("1 or 2 (default 1)."),
                                QStringLiteral("N"), QStringLiteral("1")};
    QCommandLineOption address{QStringLiteral("address"),
                               QStringLiteral("The module's Modbus address, 1-247."), QStringLiteral("A")};
    QCommandLineOption noSwitch{QStringLiteral("no-switch"),
                                QStringLiteral("Do not send the ASCII-to-Modbus command before connecting.")};
    QCommandLineOption timeout{QStringLiteral("timeout"),
                               QStringLiteral("How long one request waits for its answer, in ms (default: "
                                              "1000 on Ethernet, by the bit rate on a serial line)."),
                               QStringLiteral("MS")};
    QCommandLineOption retries{QStringLiteral("retries"),
                               QStringLiteral("How often a request without answer is sent again (default: 2 "
                                              "on Ethernet, 0 on a serial line, whose port retries itself)."),
                               QStringLiteral("N")};

    LinkTarget where;
    ModuleChannel::Timing requestTiming;
};
