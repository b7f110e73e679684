/*
 * Joins two pseudo-terminal pairs by relaying bytes between their inner ends from the event loop,
 * with the tool on one side and the module on the other. In both directions a chunk passes only if
 * the tool's terminal speed, read at that moment, equals the given rate.
 */
#include "ratecheckedline.h"

#include <QFile>
#include <QMap>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t lineSpeed(int baud)
{
    static const QMap<int, speed_t> speeds = {{1200, B1200},   {2400, B2400},    {4800, B4800},
                                              {9600, B9600},   {19200, B19200},  {38400, B38400},
                                              {57600, B57600}, {115200, B115200}};
    return speeds.value(baud, B0);
}

} // namespace

RateCheckedLine::RateCheckedLine(int baud) : baud(baud)
{
    if (!toolSide.isReady() || !moduleSide.isReady()) {
        return;
    }
    // O_NOCTTY keeps the line from becoming the test's controlling terminal.
    probe = ::open(QFile::encodeName(toolEnd()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    toolFar.setPortName(toolSide.second());
    moduleNear.setPortName(moduleSide.first());
    if (!toolFar.open(QIODevice::ReadWrite) || !moduleNear.open(QIODevice::ReadWrite)) {
        return;
    }
    QObject::connect(&toolFar, &QSerialPort::readyRead, &toolFar, [this] { relay(toolFar, moduleNear); });
    QObject::connect(&moduleNear, &QSerialPort::readyRead, &moduleNear,
                     [this] { relay(moduleNear, toolFar); });
}

RateCheckedLine::~RateCheckedLine()
{
    if (probe >= 0) {
        ::close(probe);
    }
}

bool RateCheckedLine::isReady() const
{
    return probe >= 0 && toolFar.isOpen() && moduleNear.isOpen();
}

bool RateCheckedLine::toolMatches() const
{
    termios settings{};
    return ::tcgetattr(probe, &settings) == 0 && cfgetospeed(&settings) == lineSpeed(baud);
}

void RateCheckedLine::relay(QSerialPort &from, QSerialPort &to)
{
    // Read even when the rates differ: the chunk is then dropped, and cannot turn up late once the
    // tool has changed its rate.
    const QByteArray bytes = from.readAll();
    if (toolMatches()) {
        to.write(bytes);
    }
}
