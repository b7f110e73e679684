#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

// Rows for people (aligned columns) or for machines (JSON, CSV).
class TextTable
{
public:
    enum class Format { Table, Json, Csv };

    struct Column
    {
        QString key;   // JSON member and CSV header
        QString title; // table header
    };

    explicit TextTable(const QVector<Column> &columns);

    void addRow(const QStringList &cells);
    int rowCount() const { return rows.size(); }
    void print(QTextStream &stream, Format format) const;

    // "table", "json", "csv" among those allowed.
    static bool formatFromName(const QString &name, const QStringList &allowed, Format *format);

private:
    void printTable(QTextStream &stream) const;
    void printJson(QTextStream &stream) const;
    void printCsv(QTextStream &stream) const;

    QVector<Column> columns;
    QVector<QStringList> rows;
};
