#pragma once

#include "commandparser.h"
#include "prj/config/exchangefailure.h"
#include "prj/config/modulechannel.h"
#include "prj/config/moduleconfig.h"
#include "prj/config/modulelink.h"

#include <QCommandLineOption>
#include <QString>
#include <QVector>

#include <functional>

// What search and backup share: the Ethernet segment searched for a fixed
// wait (as often as asked, merged by uid), then the modules found read in
// parallel, each module's requests one after another.
class SegmentScan
{
public:
    SegmentScan();
    ~SegmentScan();

    // --wait, --rounds, --parallel.
    void addOptionsTo(CommandParser &command);
    bool readOptions(const CommandParser &command, QString *error);
    void setTiming(const ModuleChannel::Timing &timing) { requestTiming = timing; }

    // False with the reason when the UDP port cannot be opened.
    bool open(QString *reason);
    QVector<ModuleConfig::Device> search();
    // Modules (by MAC) that answered with the all-ones uid: no one can address them.
    int withoutIdentity() const { return unaddressable; }

    using Read = std::function<void(const ModuleConfig &config)>;
    using Failed = std::function<void(const ModuleConfig::Device &device, const ExchangeFailure &failure)>;
    void readAll(const QVector<ModuleConfig::Device> &modules, const QVector<ConfigBlock> &blocks,
                 Read onRead, Failed onFailed);

private:
    QCommandLineOption wait{QStringLiteral("wait"),
                            QStringLiteral("How long the search waits for answers, in ms (default 1400, the "
                                           "window's wait)."),
                            QStringLiteral("MS")};
    QCommandLineOption rounds{
        QStringLiteral("rounds"),
        QStringLiteral("How many times the search is sent, each with its wait; the answers "
                       "are merged by uid (default 1; more on lossy networks)."),
        QStringLiteral("N")};
    QCommandLineOption parallel{QStringLiteral("parallel"),
                                QStringLiteral("How many modules are read at the same time (default 64)."),
                                QStringLiteral("N")};

    int waitMs = 1400;
    int roundCount = 1;
    int parallelReads = 64;
    int unaddressable = 0;
    ModuleChannel::Timing requestTiming;
    ModuleLink link;
};
