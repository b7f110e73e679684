/*
 * Searches a problem list for an error; warnings alone, or no entries, give false.
 */
#include "configproblem.h"

bool ConfigProblem::anyError(const QVector<ConfigProblem> &problems)
{
    for (const ConfigProblem &problem : problems) {
        if (problem.severity == Severity::Error) {
            return true;
        }
    }
    return false;
}
