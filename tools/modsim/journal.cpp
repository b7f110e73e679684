/*
 * Builds one JSON object per exchange or event and appends it to the journal file. The public
 * writers return early until open has succeeded, so callers can log without checking. Past that,
 * each takes the common fields from base, adds its own and ends in writeLine.
 */
#include "journal.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

bool Journal::open(const QString &path, QString *error)
{
    file.setFileName(path);
    // Append keeps the lines of earlier runs, so a reader who reuses a path finds those first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QJsonObject Journal::base(const QString &uid, const QString &link)
{
    QJsonObject line;
    line.insert(QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODateWithMs));
    line.insert(QStringLiteral("uid"), uid);
    line.insert(QStringLiteral("link"), link);
    return line;
}

void Journal::putExchange(QJsonObject &line, const Exchange &exchange)
{
    line.insert(QStringLiteral("function"), exchange.function);
    line.insert(QStringLiteral("start"), exchange.start);
    line.insert(QStringLiteral("count"), exchange.count);
    QJsonArray values;
    for (quint16 value : exchange.values) {
        // Registers are stored as unsigned numbers: 0xFFFF reads back as 65535, not -1.
        values.append(static_cast<int>(value));
    }
    line.insert(QStringLiteral("values"), values);
}

void Journal::received(const QString &uid, const QString &link, const Exchange &request,
                       const QByteArray &raw)
{
    if (!isOpen()) {
        return;
    }
    QJsonObject line = base(uid, link);
    line.insert(QStringLiteral("dir"), QStringLiteral("rx"));
    putExchange(line, request);
    line.insert(QStringLiteral("raw"), QString::fromLatin1(raw.toHex()));
    writeLine(line);
}

void Journal::sent(const QString &uid, const QString &link, const Exchange &reply, const QByteArray &raw)
{
    if (!isOpen()) {
        return;
    }
    QJsonObject line = base(uid, link);
    line.insert(QStringLiteral("dir"), QStringLiteral("tx"));
    putExchange(line, reply);
    // The key exists only on exception replies, so a reader can test for its presence.
    if (reply.exception != 0) {
        line.insert(QStringLiteral("exception"), reply.exception);
    }
    line.insert(QStringLiteral("raw"), QString::fromLatin1(raw.toHex()));
    writeLine(line);
}

void Journal::event(const QString &uid, const QString &link, const QString &name, const QByteArray &raw)
{
    if (!isOpen()) {
        return;
    }
    QJsonObject line = base(uid, link);
    line.insert(QStringLiteral("event"), name);
    // Events without a frame get no raw key at all, whereas dropped writes one even when it is
    // empty.
    if (!raw.isEmpty()) {
        line.insert(QStringLiteral("raw"), QString::fromLatin1(raw.toHex()));
    }
    writeLine(line);
}

// Writes one line per name, in list order, each with its own time and without raw bytes.
void Journal::events(const QString &uid, const QString &link, const QStringList &names)
{
    for (const QString &name : names) {
        event(uid, link, name);
    }
}

void Journal::dropped(const QString &uid, const QString &link, const QString &reason, const QByteArray &raw)
{
    if (!isOpen()) {
        return;
    }
    QJsonObject line = base(uid, link);
    line.insert(QStringLiteral("event"), QStringLiteral("dropped"));
    line.insert(QStringLiteral("reason"), reason);
    line.insert(QStringLiteral("raw"), QString::fromLatin1(raw.toHex()));
    writeLine(line);
}

void Journal::writeLine(const QJsonObject &line)
{
    // Compact output has no line breaks, and those inside strings are escaped, so one object stays
    // on one line.
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact));
    file.write("\n", 1);
    file.flush();
}
