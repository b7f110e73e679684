/*
 * Breaks words into lines of a given width. paragraphs() gathers the lines of a paragraph and
 * hands them to fill(), which does the breaking for entry() too. Widths count QString characters.
 */
#include "textwrap.h"

#include <QStringList>
#include <QVector>

namespace {

const QLatin1Char kSpace(' ');
const QLatin1Char kNewline('\n');

bool standsAsItIs(const QString &line)
{
    return line.startsWith(kSpace);
}

} // namespace

QString TextWrap::paragraphs(const QString &text, int width)
{
    QString laidOut;
    QStringList running;
    const auto flush = [&]() {
        if (!running.isEmpty()) {
            laidOut += fill(running.join(kSpace), 0, 0, width) + kNewline;
            running.clear();
        }
    };
    for (const QString &line : text.split(kNewline)) {
        if (line.trimmed().isEmpty() || standsAsItIs(line)) {
            flush();
            laidOut += line + kNewline;
        } else {
            running.append(line.trimmed());
        }
    }
    flush();
    // Each piece laid out ends in a newline, one more than the text had: "a" has become "a\n" by
    // now.
    laidOut.chop(1);
    return laidOut;
}

QString TextWrap::entry(const QString &term, const QString &description, int column, int width)
{
    // At least two spaces part term and description: with column 21, a term of 19 is padded and
    // one of 20 gets its own line.
    const QString start =
        term.size() < column - 1 ? term.leftJustified(column) : term + kNewline + QString(column, kSpace);
    return start + fill(description, column, column, width) + kNewline;
}

QString TextWrap::fill(const QString &words, int indent, int firstLineUsed, int width)
{
    QString filled;
    int used = firstLineUsed;
    bool lineEmpty = true;
    for (const QString &word : words.split(kSpace, Qt::SkipEmptyParts)) {
        // At width 10 with 5 used, a word of 4 still fits and one of 5 wraps. A word wider than
        // the line is not cut.
        if (!lineEmpty && used + 1 + word.size() > width) {
            filled += kNewline + QString(indent, kSpace);
            used = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            filled += kSpace;
            ++used;
        }
        filled += word;
        used += int(word.size());
        lineEmpty = false;
    }
    return filled;
}
