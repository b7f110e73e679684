#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

// Rows for people (aligned columns) or for machines (JSON, CSV). The JSON
// is one object, {"format": 1, LIST: [rows]}, its version raised only when
// a member changes meaning or goes; a row's member is its cell's text
// unless the row gives the value itself (a number, a list, an object);
// a row may give members beyond the columns.
class TextTable
{
public:
    enum class Format { Table, Json, Csv };

    struct Column
    {
        QString key;   // JSON member and CSV header
        QString title; // table header
    };

    // The version of every JSON document the tables print.
    static constexpr int kJsonFormat = 1;

    // listName: the JSON member that holds the rows.
    explicit TextTable(const QVector<Column> &columns, const QString &listName = QStringLiteral("rows"));

    void addRow(const QStringList &cells, const QJsonObject &values = QJsonObject());
    int rowCount() const { return rows.size(); }
    void print(QTextStream &stream, Format format) const;

    // "table", "json", "csv" among those allowed.
    static bool formatFromName(const QString &name, const QStringList &allowed, Format *format);

private:
    void printTable(QTextStream &stream) const;
    void printJson(QTextStream &stream) const;
    void printCsv(QTextStream &stream) const;

    QVector<Column> columns;
    QString listName;
    QVector<QStringList> rows;
    QVector<QJsonObject> rowValues;
};
