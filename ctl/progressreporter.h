#pragma once

#include <QString>

// Progress of a run over many modules on standard error: a line per module,
// or, when standard error is a terminal, one bar that keeps its place with
// a line kept only for modules that failed.
class ProgressReporter
{
public:
    explicit ProgressReporter(int total);

    void succeeded(const QString &text);
    void failed(const QString &text);
    // Ends the bar's line.
    void finish();

private:
    void drawBar();

    int total;
    int done = 0;
    bool terminal;
};
