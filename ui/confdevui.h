#pragma once

#include <QMainWindow>

class ConfDevUI : public QMainWindow
{
    Q_OBJECT

public:
    explicit ConfDevUI(QWidget *parent = nullptr);
    ~ConfDevUI() override;
};
