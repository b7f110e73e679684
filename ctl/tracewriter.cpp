/*
 * Passes traffic frames on to standard error, a file or both. start() opens the file and registers
 * the writer. frameSeen() then writes each frame it is handed, until the destructor unregisters
 * the writer and closes the file.
 */
#include "tracewriter.h"

#include "comm/lib/modbus/traffictext.h"
#include "console.h"
#include "prj/session/trafficfile.h"
#include "traceoptions.h"

TraceWriter::~TraceWriter()
{
    // Unregisters first, so that no frame is handed over once the file is closed.
    if (listening) {
        TrafficTap::removeListener(this);
    }
    if (file.isOpen()) {
        file.close();
    }
    if (toStandardError) {
        Console::err().flush();
    }
}

bool TraceWriter::start(const TraceOptions &options, QString *error)
{
    toStandardError = options.toStandardError();
    if (!options.filePath().isEmpty()) {
        fileFormat = options.filePcapng() ? TrafficFile::Pcapng : TrafficFile::Text;
        file.setFileName(options.filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = QStringLiteral("cannot write the trace file %1: %2")
                         .arg(options.filePath(), file.errorString());
            return false;
        }
        // Written before the writer listens, so that the header precedes the first record.
        file.write(TrafficFile::header(fileFormat));
    }
    if (toStandardError || file.isOpen()) {
        TrafficTap::addListener(this);
        listening = true;
    }
    return true;
}

void TraceWriter::frameSeen(const TrafficFrame &frame)
{
    if (toStandardError) {
        Console::err() << TrafficText::line(frame) << '\n';
        // Flushed per frame, so that lines appear as the traffic happens; the file may lag behind
        // until it is closed.
        Console::err().flush();
    }
    if (file.isOpen()) {
        file.write(TrafficFile::record(frame, fileFormat));
    }
}
