// Writes COUNT history entries, one transaction each, as a program writing
// its changes does: historywriter FILE NAME COUNT. Exit 0 when every one
// was recorded.
#include "prj/history/historystore.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        return 2;
    }
    HistoryStore store(arguments.at(1));
    const int count = arguments.at(3).toInt();
    for (int index = 0; index < count; ++index) {
        HistoryEntry entry = HistoryEntry::stamped(arguments.at(2));
        entry.uid = QStringLiteral("%1-%2").arg(arguments.at(2)).arg(index);
        entry.block = QStringLiteral("uart");
        if (!store.record({entry})) {
            QTextStream(stderr) << store.warning() << '\n';
            return 1;
        }
    }
    return 0;
}
