#pragma once

#include <QStringList>
#include <QVector>

// The history file's schema as a ladder of steps: step n brings a file of
// version n - 1 to version n, step 1 makes the tables of a new file. A
// writer finding an older file climbs the steps it lacks, each in a
// transaction of its own, so a column added later is a migration, not a
// refusal. A file above the top step is a newer program's: left alone.
class HistorySchema
{
public:
    static constexpr int kCurrentVersion = 2;
    // The row id of a row kept before rows had ids, as an expression both
    // engines take: made of the row itself (its number in its table, who
    // wrote it where, and when), so every reader and the step that adds the
    // ids give it the same one, and two files give theirs different ones.
    static const char kFirstVersionRowId[];

    // The ladder of this program.
    static HistorySchema current();

    int version() const { return steps.size(); }
    // The statements of the step that reaches `version` (1 to version()).
    QStringList step(int version) const { return steps.value(version - 1); }
    // A step's statement as PostgreSQL takes it: the steps are written for
    // SQLite, and only the self-counting key is said otherwise there.
    static QString forServer(const QString &statement);
    // One more step on top.
    void addStep(const QStringList &statements) { steps.append(statements); }

private:
    QVector<QStringList> steps;
};
