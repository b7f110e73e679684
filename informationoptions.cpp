/*
 * Scans the command-line words for a help or version request, answers the first one found on
 * standard output and tells the caller by the return value whether to end.
 */
#include "informationoptions.h"

#include <cstdio>

namespace {
// Plain text that nothing ties to the options matched below or to the ports and paths it names, so
// a change to one of those has to be repeated here.
const char kHelp[] =
    "Usage: confdev [Qt options]\n"
    "\n"
    "The window of the communication configuration tool: finds communication modules on an\n"
    "RS-485 line (Modbus RTU, or the modules' own ASCII protocol) or on the Ethernet segment\n"
    "(UDP broadcast), reads their configuration, edits it, writes it back and restarts them.\n"
    "\n"
    "Options:\n"
    "  -h, --help       print this help and exit\n"
    "  -V, --version    print the version and exit\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.\n"
    "\n"
    "Files, in the working directory: App.ini (Language=EN for the English interface) and\n"
    "llog/ (a diagnostic log per start while the file llog/llog exists). The history of\n"
    "changes: $CONFDEV_HISTORY, else App.ini's HistoryPath, else\n"
    "$XDG_DATA_HOME/confdev/history.sqlite (~/.local/share/confdev/ when XDG_DATA_HOME\n"
    "is unset). A postgresql://user@host[:port]/dbname address there keeps it in a team's\n"
    "PostgreSQL database (the password from ~/.pgpass or PGPASSWORD, never in the address);\n"
    "rows the server cannot take wait in history-queue.sqlite beside App.ini.\n"
    "Ethernet: UDP port 52445 on every local address, requests to the modules' port 52685.\n"
    "\n"
    "The device list's right-click menu holds the fleet tools (export, backup, restore,\n"
    "history), the serial line scan and the traffic monitor.\n"
    "The desktop menu entry starts confdev-desktop, which runs confdev in\n"
    "~/.local/share/confdev.\n"
    "The command line is confdevctl; see confdev(1) and confdevctl(1).\n";

void print(const QByteArray &text)
{
    // fputs adds no newline, so each text must bring its own.
    std::fputs(text.constData(), stdout);
    std::fflush(stdout);
}
} // namespace

bool answerInformationOption(const QStringList &arguments)
{
    // mid(1) skips the program name and gives an empty list when nothing follows it. Words are
    // compared whole and wherever they stand: in "-style -V" the second word still counts as a
    // version request, and "-V -h" prints only the version.
    for (const QString &argument : arguments.mid(1)) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            print(QByteArray(kHelp));
            return true;
        }
        if (argument == QLatin1String("--version") || argument == QLatin1String("-V")) {
            print(QByteArrayLiteral("confdev " CONFDEV_VERSION "\n"));
            return true;
        }
    }
    return false;
}
