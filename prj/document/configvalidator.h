#pragma once

#include "prj/document/configfield.h"
#include "prj/document/configproblem.h"
#include "prj/document/moduleconfig.h"

#include <QJsonValue>
#include <QVector>

// The checks a configuration passes before anything of it is written: each
// value against what its field allows (the window's lists and ranges, what a
// register or a text field can hold), then what fields say together.
class ConfigValidator
{
public:
    // An error for a value that the field cannot take, or nothing.
    static QVector<ConfigProblem> checkValue(const ConfigField &field, const QJsonValue &value);
    // What the present fields say together. Errors: a static address no
    // module can have (ModuleAddressRule), a mask that is none. Warnings: a
    // gateway outside the subnet.
    static QVector<ConfigProblem> checkTogether(const ModuleConfig &config);
};
