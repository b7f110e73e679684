#pragma once

#include "prj/session/serialscan.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class SComboBox;

// Finds the modules on a serial line whose address or rate is unknown: the
// port, the rates, the parity and the addresses to try, a progress bar, a
// cancel, and the modules found. Choosing one hands its line setting on for
// the connection dialog.
class SerialScanDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SerialScanDialog(QWidget *parent = nullptr);

signals:
    void moduleChosen(const SerialScanHit &hit);

private:
    void makeWidgets();
    void startOrCancel();
    SerialScanPlan plan() const;
    void showProgress(int done, int total, int baud, QSerialPort::Parity parity, int address);
    void addHit(const SerialScanHit &hit);
    void scanEnded(SerialScan::Outcome outcome, const QString &portError);
    void chooseSelected();
    static QString parityText(QSerialPort::Parity parity);

    SerialScan scan;
    QVector<SerialScanHit> hits;
    SComboBox *port = nullptr;
    QComboBox *baud = nullptr;
    QComboBox *parity = nullptr;
    QSpinBox *firstAddress = nullptr;
    QSpinBox *lastAddress = nullptr;
    QCheckBox *modeSwitch = nullptr;
    QPushButton *startButton = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *status = nullptr;
    QTableWidget *results = nullptr;
    QPushButton *useButton = nullptr;
};
