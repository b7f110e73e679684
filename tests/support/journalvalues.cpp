#include "journalvalues.h"

#include <QJsonArray>
#include <QStringList>

QVector<quint16> jsonValues(const QJsonObject &line)
{
    QVector<quint16> values;
    for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
        values.append(static_cast<quint16>(value.toInt()));
    }
    return values;
}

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
