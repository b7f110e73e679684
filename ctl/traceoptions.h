#pragma once

#include <QString>
#include <QStringList>

// The options that trace any command's traffic: --trace (lines on standard
// error) and --trace-file FILE (lines, or a pcapng capture of the Ethernet
// side when FILE ends in .pcapng). They may stand anywhere on the command
// line and are taken out before the command sees its arguments.
class TraceOptions
{
public:
    // Removes the trace options from *arguments; false (with *error) when
    // --trace-file has no file.
    bool take(QStringList *arguments, QString *error);

    bool toStandardError() const { return standardError; }
    QString filePath() const { return path; }
    bool filePcapng() const;

    // The options as the overview lists them, laid out for the width.
    static QString help(int width);

private:
    bool standardError = false;
    QString path;
};
