#pragma once

#include "comm/lib/modbus/trafficframe.h"

#include <QByteArray>
#include <QString>

// The files traffic is saved in: text lines, CSV rows, or a pcapng capture
// of the Ethernet side. A file is its header, then one record per frame.
// CSV cells are written as every CSV of the tool is (CsvWriter).
class TrafficFile
{
public:
    enum Format { Text, Csv, Pcapng };

    // By the file's suffix: .pcapng, .csv, anything else text.
    static Format formatOf(const QString &path);
    static QByteArray header(Format format);
    // Empty for a frame the format has no place for (serial in pcapng).
    static QByteArray record(const TrafficFrame &frame, Format format);
};
