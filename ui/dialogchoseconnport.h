#pragma once

#include <QDialog>
#include <QSerialPort>
#include <QStringList>

namespace Ui {
class DialogChoseConnPort;
}

// Asks how to reach the module: a serial port with its line settings and the
// module's Modbus address, or Ethernet. The main window reads the choice
// through the accessors once sigClickedSureBtn() arrives.
class DialogChoseConnPort : public QDialog
{
    Q_OBJECT

public:
    explicit DialogChoseConnPort(QWidget *parent = nullptr);
    ~DialogChoseConnPort() override;

    bool isUseEth() const;
    bool isUseUart() const;
    QString getPortName() const;
    int getBaud() const;
    QSerialPort::Parity getParity() const;
    QSerialPort::StopBits getStopBits() const;
    int getDevAddr() const;
    void retranslate();
    // Chooses the serial line and the module's address, as a scan found them.
    void chooseSerialModule(const QString &portName, int baud, QSerialPort::Parity parity, int address);

signals:
    void sigClickedSureBtn();

private slots:
    void on_rbtUseUart_clicked();
    void on_rbtUseEth_clicked();
    void on_cbxUartPort_clicked();
    void on_btnSure_clicked();
    void on_btnLoadDefUartConf_clicked();

private:
    void fillLineChoices();
    void labelParities();
    void updateUartFrame();
    void fillPortList(const QStringList &portNames);

    Ui::DialogChoseConnPort *ui;
    // The port names the last refresh put into the list.
    QStringList lastPortNames;
};
