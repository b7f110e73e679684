#pragma once

#include <QString>

// Help text laid out for a terminal of a given width. Paragraphs (separated
// by blank lines) are filled anew; lines that begin with a space (examples,
// sample files) stand as they are.
class TextWrap
{
public:
    static QString paragraphs(const QString &text, int width);
    // One entry of a two-column list: the term, then its description filled
    // from the column on (on the next line when the term reaches it).
    static QString entry(const QString &term, const QString &description, int column, int width);
    // The words filled into lines of at most width, each line after indent;
    // firstLineUsed: how much of the first line is taken already.
    static QString fill(const QString &words, int indent, int firstLineUsed, int width);
};
