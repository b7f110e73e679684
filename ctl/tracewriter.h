#pragma once

#include "comm/lib/modbus/traffictap.h"
#include "prj/session/trafficfile.h"

#include <QFile>

class TraceOptions;

// Writes the traffic of one run as the trace options ask: text lines to
// standard error, text lines or a pcapng capture to a file. Listens from
// start() until it is destroyed.
class TraceWriter : public TrafficListener
{
public:
    TraceWriter() = default;
    ~TraceWriter() override;
    TraceWriter(const TraceWriter &) = delete;
    TraceWriter &operator=(const TraceWriter &) = delete;

    // False (with *error) when the file cannot be created.
    bool start(const TraceOptions &options, QString *error);
    void frameSeen(const TrafficFrame &frame) override;

private:
    bool toStandardError = false;
    TrafficFile::Format fileFormat = TrafficFile::Text;
    QFile file;
    bool listening = false;
};
