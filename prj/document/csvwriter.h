#pragma once

#include <QString>
#include <QStringList>

// Every CSV the tool writes, for spreadsheets: cells separated by commas,
// quoted as RFC 4180 has it when they hold a separator (comma or
// semicolon, as the sheet reader takes either), a quote or a line break.
// Cells hold module-supplied text, so one that a spreadsheet would take for
// a formula (beginning with =, +, -, @, a tab or a carriage return) is led
// by an apostrophe, which makes it text. Apostrophes already before such a
// character get one more, so the pair is exact: the sheet reader drops the
// one apostrophe again (textOfCell), and a written table read back as a
// sheet gives every text as it was.
class CsvWriter
{
public:
    // One record: its cells, each as cell() writes it, then lineEnd.
    static QString line(const QStringList &cells, const QString &lineEnd);
    static QString cell(const QString &text);
    // A cell's unquoted field as read back: without the apostrophe that
    // cell() put before a formula's start.
    static QString textOfCell(const QString &field);
};
