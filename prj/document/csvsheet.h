#pragma once

#include "prj/document/configproblem.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QVector>

// A table as spreadsheets save it in CSV: UTF-8 with or without a
// byte-order mark, fields separated by commas or semicolons (whichever the
// header uses), quoted as RFC 4180 has it, lines ended by CRLF or LF.
// Rows are numbered as the spreadsheet shows them: the header is row 1.
class CsvSheet
{
public:
    struct Row
    {
        int number = 0;
        QStringList cells; // as many as the header, missing ones empty
    };

    // False with the problem (naming the row) when the bytes are not such a
    // table. Blank lines are skipped.
    static bool parse(const QByteArray &bytes, CsvSheet *sheet, ConfigProblem *problem);

    QChar separator() const { return fieldSeparator; }
    const QStringList &header() const { return headerCells; }
    const QVector<Row> &rows() const { return dataRows; }

private:
    static QChar separatorOf(const QString &text);
    bool split(const QString &text, ConfigProblem *problem);
    bool addRecord(const QStringList &cells, int number, ConfigProblem *problem);

    QChar fieldSeparator = QLatin1Char(',');
    QStringList headerCells;
    QVector<Row> dataRows;
};
