#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// One JSON object per line for every request a module accepted, every reply
// it sent and every event (mode switch, commit, restart, drops), flushed per
// line so a test can read it while the simulator runs. It holds the values
// written, passwords included: it is a test aid, not a log to keep.
class Journal
{
public:
    struct Exchange
    {
        int function = 0;
        int start = 0;
        int count = 0;
        QVector<quint16> values;
        int exception = 0; // replies only; 0 = not an exception
    };

    bool open(const QString &path, QString *error);
    bool isOpen() const { return file.isOpen(); }

    void received(const QString &uid, const QString &link, const Exchange &request, const QByteArray &raw);
    void sent(const QString &uid, const QString &link, const Exchange &reply, const QByteArray &raw);
    void event(const QString &uid, const QString &link, const QString &name,
               const QByteArray &raw = QByteArray());
    void events(const QString &uid, const QString &link, const QStringList &names);
    void dropped(const QString &uid, const QString &link, const QString &reason, const QByteArray &raw);

private:
    QFile file;

    static QJsonObject base(const QString &uid, const QString &link);
    static void putExchange(QJsonObject &line, const Exchange &exchange);
    void writeLine(const QJsonObject &line);
};
