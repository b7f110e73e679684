/*
 * Turns captured frames into the bytes of a traffic file, without opening or writing the file
 * itself. A caller picks the format with formatOf(), writes header() once and then appends
 * record() for each frame, passing the same format throughout.
 */
#include "trafficfile.h"

#include "comm/lib/modbus/trafficpcapng.h"
#include "comm/lib/modbus/traffictext.h"
#include "prj/document/csvwriter.h"

namespace {
const char kCsvLineEnd[] = "\r\n";
} // namespace

TrafficFile::Format TrafficFile::formatOf(const QString &path)
{
    // Case does not matter, and only the end of the path counts: "LINE.CSV" is CSV, while
    // "line.csv.bak" falls through to text.
    if (path.endsWith(QLatin1String(".pcapng"), Qt::CaseInsensitive)) {
        return Pcapng;
    }
    if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        return Csv;
    }
    return Text;
}

QByteArray TrafficFile::header(Format format)
{
    switch (format) {
    case Pcapng:
        return TrafficPcapng::fileHeader();
    case Csv:
        // These seven names must stay in the order of the cells that record() writes, or the
        // columns no longer match their titles.
        return CsvWriter::line({QStringLiteral("time_ms"), QStringLiteral("sequence"),
                                QStringLiteral("direction"), QStringLiteral("transport"),
                                QStringLiteral("endpoints"), QStringLiteral("summary"),
                                QStringLiteral("bytes")},
                               QLatin1String(kCsvLineEnd))
            .toUtf8();
    case Text:
        break;
    }
    // Text has no header, so its file starts with the first frame.
    return QByteArray();
}

QByteArray TrafficFile::record(const TrafficFrame &frame, Format format)
{
    switch (format) {
    case Pcapng:
        return TrafficPcapng::packetBlock(frame);
    case Csv:
        return CsvWriter::line({QString::number(frame.timeMs), QString::number(frame.sequence),
                                TrafficText::direction(frame), TrafficText::transport(frame),
                                TrafficText::endpoints(frame), TrafficText::summary(frame),
                                TrafficText::hexBytes(frame.bytes)},
                               QLatin1String(kCsvLineEnd))
            .toUtf8();
    case Text:
        break;
    }
    return TrafficText::line(frame).toUtf8() + '\n';
}
