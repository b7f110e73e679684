#include "dialogchoseconnport.h"
#include "ui_dialogchoseconnport.h"

#include "scombobox.h"

namespace {

// Item positions in the form. The choices are read by position, not by item
// text, so they hold whichever catalogue renders the texts.
enum ParityItem { kParityNone = 0, kParityOdd = 1, kParityEven = 2 };
enum StopBitsItem { kStopBitsOne = 0, kStopBitsTwo = 1 };
const int kBaud9600Item = 4;
const int kDefaultDevAddr = 1;

} // namespace

DialogChoseConnPort::DialogChoseConnPort(QWidget *parent) : QDialog(parent), ui(new Ui::DialogChoseConnPort)
{
    ui->setupUi(this);
    fillPortList(SComboBox::availablePortNames());
    updateUartFrame();
}

DialogChoseConnPort::~DialogChoseConnPort()
{
    delete ui;
}

bool DialogChoseConnPort::isUseEth() const
{
    return ui->rbtUseEth->isChecked();
}

bool DialogChoseConnPort::isUseUart() const
{
    return ui->rbtUseUart->isChecked();
}

QString DialogChoseConnPort::getPortName() const
{
    return ui->cbxUartPort->currentText();
}

int DialogChoseConnPort::getBaud() const
{
    return ui->cbxBaud->currentText().toInt();
}

QSerialPort::Parity DialogChoseConnPort::getParity() const
{
    switch (ui->cbxParity->currentIndex()) {
    case kParityEven:
        return QSerialPort::EvenParity;
    case kParityOdd:
        return QSerialPort::OddParity;
    default:
        return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits DialogChoseConnPort::getStopBits() const
{
    return ui->cbxStopBits->currentIndex() == kStopBitsTwo ? QSerialPort::TwoStop : QSerialPort::OneStop;
}

int DialogChoseConnPort::getDevAddr() const
{
    return ui->sbxDevAddr->value();
}

void DialogChoseConnPort::retranslate()
{
    ui->retranslateUi(this);
}

void DialogChoseConnPort::chooseSerialModule(const QString &portName, int baud, QSerialPort::Parity parity,
                                             int address)
{
    ui->rbtUseUart->setChecked(true);
    updateUartFrame();
    if (ui->cbxUartPort->findText(portName) < 0) {
        ui->cbxUartPort->addItem(portName);
    }
    ui->cbxUartPort->setCurrentText(portName);
    const int baudItem = ui->cbxBaud->findText(QString::number(baud));
    if (baudItem >= 0) {
        ui->cbxBaud->setCurrentIndex(baudItem);
    }
    switch (parity) {
    case QSerialPort::EvenParity:
        ui->cbxParity->setCurrentIndex(kParityEven);
        break;
    case QSerialPort::OddParity:
        ui->cbxParity->setCurrentIndex(kParityOdd);
        break;
    default:
        ui->cbxParity->setCurrentIndex(kParityNone);
        break;
    }
    ui->sbxDevAddr->setValue(address);
}

void DialogChoseConnPort::updateUartFrame()
{
    if (ui->rbtUseUart->isChecked()) {
        ui->fraUart->show();
    } else if (ui->rbtUseEth->isChecked()) {
        ui->fraUart->hide();
    } else {
        ui->rbtUseUart->setChecked(true);
        ui->fraUart->show();
    }
}

void DialogChoseConnPort::fillPortList(const QStringList &portNames)
{
    ui->cbxUartPort->clear();
    ui->cbxUartPort->addItems(portNames);
}

void DialogChoseConnPort::on_rbtUseUart_clicked()
{
    updateUartFrame();
}

void DialogChoseConnPort::on_rbtUseEth_clicked()
{
    updateUartFrame();
}

void DialogChoseConnPort::on_cbxUartPort_clicked()
{
    const QStringList portNames = SComboBox::availablePortNames();
    if (!ui->cbxUartPort->isEnabled() || portNames == lastPortNames) {
        return;
    }
    // When the chosen port is gone, the first one stays selected.
    const QString chosen = ui->cbxUartPort->currentText();
    fillPortList(portNames);
    ui->cbxUartPort->setCurrentText(chosen);
    lastPortNames = portNames;
}

void DialogChoseConnPort::on_btnSure_clicked()
{
    hide();
    emit sigClickedSureBtn();
}

void DialogChoseConnPort::on_btnLoadDefUartConf_clicked()
{
    ui->cbxBaud->setCurrentIndex(kBaud9600Item);
    ui->cbxParity->setCurrentIndex(kParityNone);
    ui->cbxStopBits->setCurrentIndex(kStopBitsOne);
    ui->sbxDevAddr->setValue(kDefaultDevAddr);
}
