#include "confdevui.h"

ConfDevUI::ConfDevUI(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ConfDevUI"));
    resize(850, 710);
    setWindowTitle(tr("通信配置工具 V3.51") + QStringLiteral("  https://confdev.example.com"));
}

ConfDevUI::~ConfDevUI() = default;
