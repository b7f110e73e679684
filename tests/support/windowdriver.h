#pragma once

#include "ui/confdevui.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableView>

// Drives the real main window the way an engineer does: through its
// buttons, its connection dialog and its device list.
class WindowDriver
{
public:
    WindowDriver();

    ConfDevUI window;

    template<typename Widget> Widget *find(const char *name) const
    {
        return window.findChild<Widget *>(QLatin1String(name));
    }
    // The shown one of that name (a dialog the window opened), or none.
    template<typename Widget> Widget *openChild(const char *name) const
    {
        for (Widget *widget : window.findChildren<Widget *>(QLatin1String(name))) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    QPushButton *button(const char *name) const { return find<QPushButton>(name); }
    QLineEdit *edit(const char *name) const { return find<QLineEdit>(name); }
    QComboBox *combo(const char *name) const { return find<QComboBox>(name); }
    QTableView *list() const { return find<QTableView>("tabVDevList"); }
    int rows() const { return list()->model()->rowCount(); }
    QString cell(int row, int column) const;
    int selectedRow() const;

    // The hint box, one entry per line.
    QStringList hints() const;
    // The buttons that talk to a module or change the interface.
    QList<QPushButton *> actionButtons() const;

    void chooseEthernet();
    void chooseSerial(const QString &portName, int address = 1, int baud = 9600);
    void clickRow(int row);
    void selectText(const char *comboName, const QString &text);
    // Picks the item as a user does, so the box reports it as activated.
    void pickText(const char *comboName, const QString &text);
};
