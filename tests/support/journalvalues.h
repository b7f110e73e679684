#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// Reading modsim's journal lines: what a module received or answered.

// The register values a journal request or reply carries, in order.
QVector<quint16> jsonValues(const QJsonObject &line);

// "fc16 starta100 count27 values[1,3,...]" for a journal request or reply.
QString describeExchange(const QJsonObject &line);

// The register values a module last answered for a read of the block at start.
QVector<quint16> answeredValues(const QList<QJsonObject> &journal, const QString &uid, int start);

// The register values of the last write a module received for the block at start.
QVector<quint16> writtenValues(const QList<QJsonObject> &journal, const QString &uid, int start);

// "write a100" / "commit" for every write a module received, in order.
QStringList writesOf(const QList<QJsonObject> &journal, const QString &uid);

// The dotted IP of a register pair: the first octet is the lowest byte of the pair's word.
QString ipAt(const QVector<quint16> &registers, int first);

// Two bytes a register, the earlier high, up to the first zero byte.
QString textAt(const QVector<quint16> &registers, int first);

// A text block of the MQTT map (120 registers) holding two texts as a module
// keeps them: two bytes a register, the earlier high, each half zero-padded.
QVector<quint16> textRegisters(const QByteArray &first, const QByteArray &second);
