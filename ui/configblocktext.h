#pragma once

#include "prj/document/configblock.h"

#include <QCoreApplication>
#include <QString>

// A configuration block as the window names it to people, in the words of
// its groups ("串口配置"), where documents and paths say "uart".
class ConfigBlockText
{
    Q_DECLARE_TR_FUNCTIONS(ConfigBlockText)

public:
    static QString of(ConfigBlock block);
};
