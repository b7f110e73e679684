#pragma once

#include <QJsonObject>
#include <QString>
#include <QVector>

// Reading modsim's journal lines: what a module received or answered.

// The register values a journal request or reply carries, in order.
QVector<quint16> jsonValues(const QJsonObject &line);

// "fc16 starta100 count27 values[1,3,...]" for a journal request or reply.
QString describeExchange(const QJsonObject &line);
