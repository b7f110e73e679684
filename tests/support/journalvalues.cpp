/*
 * Picks exchanges out of a journal of JSON objects and converts between registers and readable
 * values. Lines are chosen by uid, direction, function and start register: "tx" lines for the
 * answers to reads, "rx" lines for writes. The register lists found this way can go to ipAt() and
 * textAt(), and textRegisters() packs text in the form textAt() reads.
 */
#include "journalvalues.h"

#include <QJsonArray>
#include <QStringList>

namespace {

const int kCommandRegister = 0x051F;
const quint16 kCommitWord = 0x5A51;
const int kReadFunction = 3;
const int kLongestText = 60;

} // namespace

// A line without a "values" list gives an empty result.
QVector<quint16> jsonValues(const QJsonObject &line)
{
    QVector<quint16> values;
    for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
        values.append(static_cast<quint16>(value.toInt()));
    }
    return values;
}

// Start and values are in hex, function and count in decimal: function 3, start 1280, count 2 with
// values 10 and 255 reads "fc3 start500 count2 values[a,ff]".
QString describeExchange(const QJsonObject &line)
{
    QStringList values;
    for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
        values << QString::number(value.toInt(), 16);
    }
    return QStringLiteral("fc%1 start%2 count%3 values[%4]")
        .arg(line.value(QStringLiteral("function")).toInt())
        .arg(line.value(QStringLiteral("start")).toInt(), 0, 16)
        .arg(line.value(QStringLiteral("count")).toInt())
        .arg(values.join(QLatin1Char(',')));
}

QVector<quint16> answeredValues(const QList<QJsonObject> &journal, const QString &uid, int start)
{
    QVector<quint16> values;
    for (const QJsonObject &line : journal) {
        if (line.value(QStringLiteral("uid")).toString() == uid &&
            line.value(QStringLiteral("dir")).toString() == QLatin1String("tx") &&
            line.value(QStringLiteral("function")).toInt() == kReadFunction &&
            line.value(QStringLiteral("start")).toInt() == start) {
            // The search goes on after a match, so the last answer in the journal wins. Without a
            // match the result is empty.
            values = jsonValues(line);
        }
    }
    return values;
}

QVector<quint16> writtenValues(const QList<QJsonObject> &journal, const QString &uid, int start)
{
    QVector<quint16> values;
    for (const QJsonObject &line : journal) {
        if (line.value(QStringLiteral("uid")).toString() == uid &&
            line.value(QStringLiteral("dir")).toString() == QLatin1String("rx") &&
            line.value(QStringLiteral("function")).toInt() != kReadFunction &&
            line.value(QStringLiteral("start")).toInt() == start) {
            values = jsonValues(line);
        }
    }
    return values;
}

QStringList writesOf(const QList<QJsonObject> &journal, const QString &uid)
{
    QStringList writes;
    for (const QJsonObject &line : journal) {
        if (line.value(QStringLiteral("uid")).toString() != uid ||
            line.value(QStringLiteral("dir")).toString() != QLatin1String("rx") ||
            line.value(QStringLiteral("function")).toInt() == kReadFunction) {
            continue;
        }
        const int start = line.value(QStringLiteral("start")).toInt();
        // value(0) gives 0 for an empty list, so such a line is no commit. Another word written to
        // the command register appears as "write 51f".
        const bool commit = start == kCommandRegister && jsonValues(line).value(0) == kCommitWord;
        writes << (commit ? QStringLiteral("commit") : QStringLiteral("write %1").arg(start, 0, 16));
    }
    return writes;
}

QString ipAt(const QVector<quint16> &registers, int first)
{
    // The first register is the high word, and the first octet is the lowest byte: 0x0A01 and
    // 0xA8C0 make 0x0A01A8C0, which is 192.168.1.10. Registers past the end of the list read as 0.
    const quint32 word = static_cast<quint32>(registers.value(first)) << 16 | registers.value(first + 1);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(word & 0xFF)
        .arg(word >> 8 & 0xFF)
        .arg(word >> 16 & 0xFF)
        .arg(word >> 24);
}

QString textAt(const QVector<quint16> &registers, int first)
{
    QByteArray bytes;
    // Takes at most 60 registers, that is 120 characters, high byte first, and stops early where
    // the list ends. The text runs to the first zero byte, or over everything read if there is
    // none.
    for (int k = first; k < first + kLongestText && k < registers.size(); ++k) {
        bytes.append(static_cast<char>(registers.at(k) >> 8));
        bytes.append(static_cast<char>(registers.at(k) & 0xFF));
    }
    const int end = bytes.indexOf('\0');
    return QString::fromLatin1(end < 0 ? bytes : bytes.left(end));
}

QVector<quint16> textRegisters(const QByteArray &first, const QByteArray &second)
{
    // Two fields of 60 registers, the first from 0 and the second from 60, with zeros where the
    // text is shorter.
    QVector<quint16> registers(2 * kLongestText, 0);
    const auto put = [&registers](int firstRegister, const QByteArray &bytes) {
        for (int k = 0; k < bytes.size() && k < 2 * kLongestText; ++k) {
            const quint16 byte = static_cast<uchar>(bytes.at(k));
            // Even positions fill the high byte and odd ones the low byte, joined by |=: "ABC"
            // gives 0x4142 and 0x4300. Bytes beyond 120 are dropped, so a long first text cannot
            // run into the second field.
            registers[firstRegister + k / 2] |= k % 2 ? byte : static_cast<quint16>(byte << 8);
        }
    };
    put(0, first);
    put(kLongestText, second);
    return registers;
}
