#pragma once

#include "prj/document/configproblem.h"
#include "prj/document/restoreplan.h"
#include "prj/document/sheetplan.h"
#include "prj/history/historyfailure.h"
#include "prj/session/applyreport.h"
#include "prj/session/exchangefailure.h"
#include "prj/session/linkfailure.h"

#include <QString>
#include <QStringList>

// The configuration layer's facts in the command line's English: the
// words its reports, tables and JSON/CSV outputs have always carried.
class FactWording
{
public:
    // "uart.address: 0 is not allowed (allowed: 1-247)"
    static QString problem(const ConfigProblem &problem);
    // The same without the field path: "0 is not allowed (allowed: 1-247)"
    static QString message(const ConfigProblem &problem);
    static QString message(const SheetPlan::Problem &problem);
    // "uart: no answer within 1500 ms (3 attempts)"
    static QString failure(const ExchangeFailure &failure);
    // "cannot open /dev/ttyUSB0: Permission denied"
    static QString linkFailure(const LinkFailure &failure);
    // "written and verified"
    static QString outcome(ApplyReport::Outcome outcome);
    // Why a block failed, empty when it did not: "written, but the read-back failed: ..."
    static QString blockError(const ApplyReport::Block &block);
    // What a restore plan says of a file taken from another module or model.
    static QStringList restoreNotes(const RestorePlan &plan);
    // "history /path/history.sqlite not usable (open): database disk image is malformed"
    static QString history(const HistoryFailure &failure);
    // What a field accepts: "1-247", "one of none, odd, even".
    static QString allowed(const ConfigField &field);
};
