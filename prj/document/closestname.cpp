/*
 * Finds likely meanings of a mistyped name. among() scores each name by distance(), or as a
 * perfect match if the typed text begins it, and keeps the best-scoring ones; hint() words them as
 * a question.
 */
#include "closestname.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// A typed text this short that begins a name is taken for an abbreviation.
const int kShortestPrefix = 2;
// The edits a slip may hold: one for every three letters of the name, at
// least one.
const int kLettersPerEdit = 3;

int allowedEdits(const QString &name)
{
    // Names of 2, 7 and 9 letters allow 1, 2 and 3 edits.
    return std::max(1, int(name.size()) / kLettersPerEdit);
}

} // namespace

// Optimal string alignment: insertions, deletions, substitutions, and swaps
// of neighbours, each one edit; letters compared without case.
int ClosestName::distance(const QString &from, const QString &to)
{
    const QString a = from.toLower();
    const QString b = to.toLower();
    const int rows = int(a.size()) + 1;
    const int columns = int(b.size()) + 1;
    // Cell (row, column) holds the edits between the first row letters of a and the first column
    // letters of b, hence one extra row and column for the empty start.
    std::vector<int> table(size_t(rows * columns));
    const auto at = [&table, columns](int row, int column) -> int & {
        return table[size_t(row * columns + column)];
    };
    for (int row = 0; row < rows; ++row) {
        at(row, 0) = row;
    }
    for (int column = 0; column < columns; ++column) {
        at(0, column) = column;
    }
    for (int row = 1; row < rows; ++row) {
        for (int column = 1; column < columns; ++column) {
            const int cost = a.at(row - 1) == b.at(column - 1) ? 0 : 1;
            int best =
                std::min({at(row - 1, column) + 1, at(row, column - 1) + 1, at(row - 1, column - 1) + cost});
            // Without this case "cna" for "can" would cost two substitutions; as a swap it costs
            // one.
            if (row > 1 && column > 1 && a.at(row - 1) == b.at(column - 2) &&
                a.at(row - 2) == b.at(column - 1)) {
                best = std::min(best, at(row - 2, column - 2) + 1);
            }
            at(row, column) = best;
        }
    }
    return at(rows - 1, columns - 1);
}

QStringList ClosestName::among(const QString &typed, const QStringList &names)
{
    QStringList closest;
    int closestDistance = std::numeric_limits<int>::max();
    for (const QString &name : names) {
        const bool abbreviation =
            typed.size() >= kShortestPrefix && name.startsWith(typed, Qt::CaseInsensitive);
        // An abbreviation would fail on distance: "eth" is 5 edits from "ethernet", which allows
        // 2. Scored 0, it also beats any slip.
        const int edits = abbreviation ? 0 : distance(typed, name);
        if (edits > allowedEdits(name) || edits > closestDistance) {
            continue;
        }
        // A strictly closer name discards those kept so far; an equal one joins them.
        if (edits < closestDistance) {
            closest.clear();
            closestDistance = edits;
        }
        if (!closest.contains(name)) {
            closest.append(name);
        }
    }
    return closest;
}

QString ClosestName::hint(const QString &typed, const QStringList &names, const QString &prefix)
{
    QStringList shown;
    for (const QString &name : among(typed, names)) {
        // Typing "party" with the name "parity" and prefix "--" gives: ; did you mean "--parity"?
        shown.append(QLatin1Char('"') + prefix + name + QLatin1Char('"'));
    }
    if (shown.isEmpty()) {
        return QString();
    }
    return QStringLiteral("; did you mean %1?").arg(shown.join(QStringLiteral(" or ")));
}
