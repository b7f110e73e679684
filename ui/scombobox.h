#pragma once

#include <QComboBox>
#include <QStringList>

#include <functional>

// The serial-port list of the connection dialog. A left press reports
// clicked() before the list opens, so the list can be refreshed first.
class SComboBox : public QComboBox
{
    Q_OBJECT

public:
    using PortNameProvider = std::function<QStringList()>;

    explicit SComboBox(QWidget *parent = nullptr);

    // Names of the serial ports present, in enumeration order. The source
    // defaults to the toolkit's serial-port enumeration; tests put their own
    // list in its place (an empty provider restores the default).
    static QStringList availablePortNames();
    static void setPortNameProvider(PortNameProvider provider);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
