/*
 * Turns a traffic frame into one line of text. line() joins the time, sequence number, direction,
 * transport, endpoints, summary and hex bytes, and summary() puts each exchange in brackets by way
 * of exchangeText. Everything is worked out from the frame passed in and no state is kept, so the
 * pieces can also be used alone. A negative number in an exchange counts as not known and is left
 * out.
 */
#include "traffictext.h"

#include <QDateTime>
#include <QStringList>

namespace {

QString hexWord(int value)
{
    // The prefix is added after toUpper so that its x stays small: 35 gives 0x0023 and 40960 gives
    // 0xA000.
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QString exchangeText(const TrafficFrame &frame, const TrafficExchange &exchange)
{
    QStringList parts;
    if (!exchange.uid.isEmpty()) {
        parts << QStringLiteral("uid %1").arg(exchange.uid);
    }
    if (exchange.devId >= 0) {
        parts << QStringLiteral("dev %1").arg(exchange.devId);
    }
    if (exchange.function >= 0) {
        parts << QStringLiteral("fc 0x%1").arg(exchange.function, 2, 16, QLatin1Char('0'));
    }
    if (exchange.start >= 0) {
        parts << QStringLiteral("start %1").arg(hexWord(exchange.start));
    }
    if (exchange.count >= 0) {
        parts << QStringLiteral("count %1").arg(exchange.count);
    }
    if (exchange.exception >= 0) {
        parts << QStringLiteral("exception %1").arg(exchange.exception);
    }
    // Only a received frame has an outcome to tell. A drop reason wins over an answered request,
    // and 0 can stand for no request because publish numbers the frames from 1.
    if (frame.direction == TrafficFrame::Received) {
        if (exchange.drop != TrafficExchange::NotDropped) {
            parts << QStringLiteral("dropped: %1").arg(TrafficText::dropText(exchange.drop));
        } else if (exchange.answers != 0) {
            parts << QStringLiteral("answers #%1").arg(exchange.answers);
        } else {
            parts << QStringLiteral("no request");
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString TrafficText::line(const TrafficFrame &frame)
{
    const QString time =
        QDateTime::fromMSecsSinceEpoch(frame.timeMs).toString(QStringLiteral("HH:mm:ss.zzz"));
    // The last five texts go in with one arg call, which fills their places in a single pass;
    // chained calls would take a %1 inside a port name or uid for a place to fill. An empty
    // summary leaves two spaces before the bar.
    return QStringLiteral("%1 #%2 %3 %4 %5 %6 | %7")
        .arg(time)
        .arg(frame.sequence)
        .arg(direction(frame), transport(frame), endpoints(frame), summary(frame), hexBytes(frame.bytes));
}

QString TrafficText::summary(const TrafficFrame &frame)
{
    // A frame dropped as a whole shows just the reason; exchanges it may hold are not listed.
    if (frame.drop != TrafficExchange::NotDropped) {
        return QStringLiteral("[dropped: %1]").arg(dropText(frame.drop));
    }
    QStringList exchanges;
    for (const TrafficExchange &exchange : frame.exchanges) {
        exchanges << QLatin1Char('[') + exchangeText(frame, exchange) + QLatin1Char(']');
    }
    if (frame.transport == TrafficFrame::SerialSwitch) {
        exchanges << QStringLiteral("ASCII to Modbus RTU");
    }
    return exchanges.join(QLatin1Char(' '));
}

QString TrafficText::direction(const TrafficFrame &frame)
{
    return frame.direction == TrafficFrame::Sent ? QStringLiteral("TX") : QStringLiteral("RX");
}

QString TrafficText::transport(const TrafficFrame &frame)
{
    switch (frame.transport) {
    case TrafficFrame::SerialModbus:
        return QStringLiteral("rtu");
    case TrafficFrame::SerialSwitch:
        return QStringLiteral("ascii");
    case TrafficFrame::UdpDatagram:
        // With no default label the compiler can warn when a transport is added; until it has its
        // own case it reads as udp.
        break;
    }
    return QStringLiteral("udp");
}

QString TrafficText::endpoints(const TrafficFrame &frame)
{
    if (!frame.isUdp()) {
        return frame.portName;
    }
    const QString local = QStringLiteral("%1:%2").arg(frame.localAddress.toString()).arg(frame.localPort);
    const QString peer = QStringLiteral("%1:%2").arg(frame.peerAddress.toString()).arg(frame.peerPort);
    return frame.direction == TrafficFrame::Sent ? local + QStringLiteral(" -> ") + peer
                                                 : local + QStringLiteral(" <- ") + peer;
}

QString TrafficText::hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ')).toUpper();
}

QString TrafficText::dropText(TrafficExchange::Drop drop)
{
    switch (drop) {
    case TrafficExchange::NotDropped:
        return QString();
    case TrafficExchange::BadChecksum:
        return QStringLiteral("checksum");
    case TrafficExchange::WrongLength:
        return QStringLiteral("wrong length");
    case TrafficExchange::Late:
        return QStringLiteral("late");
    case TrafficExchange::Unsolicited:
        break;
    }
    return QStringLiteral("unsolicited");
}
