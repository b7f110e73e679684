/*
 * Lets the user choose Ethernet or a serial line, and for the latter the port, rate, parity, stop
 * bits and module address. The constructor fills the boxes from the code tables and the ports
 * found; the getters read the widgets directly, so they give the present choice at any time. The
 * two radio buttons decide whether the serial frame is visible. Confirming hides the dialog and
 * emits a signal; opening the connection is left to the receiver.
 */
#include "dialogchoseconnport.h"
#include "ui_dialogchoseconnport.h"

#include "codelabels.h"
#include "prj/document/codetables.h"
#include "prj/session/seriallinecodes.h"
#include "scombobox.h"

namespace {

const int kDefaultBaud = 9600;
const int kDefaultStopBits = 1;
const int kDefaultDevAddr = 1;

// Selects by the item's data. A value no item carries leaves the present choice unchanged, where
// index -1 would empty the box.
void chooseData(QComboBox *box, int data)
{
    const int item = box->findData(data);
    if (item >= 0) {
        box->setCurrentIndex(item);
    }
}

} // namespace

DialogChoseConnPort::DialogChoseConnPort(QWidget *parent) : QDialog(parent), ui(new Ui::DialogChoseConnPort)
{
    ui->setupUi(this);
    fillLineChoices();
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
    // With no item selected the data is invalid and this gives 0.
    return ui->cbxBaud->currentData().toInt();
}

QSerialPort::Parity DialogChoseConnPort::getParity() const
{
    return SerialLineCodes::parity(ui->cbxParity->currentData().toInt());
}

QSerialPort::StopBits DialogChoseConnPort::getStopBits() const
{
    return SerialLineCodes::stopBits(ui->cbxStopBits->currentData().toInt());
}

int DialogChoseConnPort::getDevAddr() const
{
    return ui->sbxDevAddr->value();
}

void DialogChoseConnPort::retranslate()
{
    // retranslateUi renews the form's own texts; the parity names were added in code, so they need
    // a pass of their own.
    ui->retranslateUi(this);
    labelParities();
}

void DialogChoseConnPort::chooseSerialModule(const QString &portName, int baud, QSerialPort::Parity parity,
                                             int address)
{
    // setChecked does not emit clicked(), so the slot does not run and the frame has to be updated
    // here.
    ui->rbtUseUart->setChecked(true);
    updateUartFrame();
    // A port missing from the list is added first, so that the next call has an item to select.
    if (ui->cbxUartPort->findText(portName) < 0) {
        ui->cbxUartPort->addItem(portName);
    }
    ui->cbxUartPort->setCurrentText(portName);
    chooseData(ui->cbxBaud, baud);
    chooseData(ui->cbxParity, SerialLineCodes::parityCode(parity));
    // The spin box clamps an address outside its range to the nearest limit.
    ui->sbxDevAddr->setValue(address);
}

// Each item carries its rate or code from the code tables: a choice never
// depends on an item's text or place.
void DialogChoseConnPort::fillLineChoices()
{
    for (const qint64 rate : CodeTables::lineOnlyBauds + CodeTables::uartBauds) {
        ui->cbxBaud->addItem(QString::number(rate), static_cast<int>(rate));
    }
    for (const CodeName &entry : CodeTables::stopBits) {
        ui->cbxStopBits->addItem(CodeLabels::stopBits(entry.code), entry.code);
    }
    for (const CodeName &entry : CodeTables::parities) {
        // Added without text: labelParities names the items from their codes, here and after each
        // language change.
        ui->cbxParity->addItem(QString(), entry.code);
    }
    labelParities();
    // Otherwise the first rate added would stay selected.
    chooseData(ui->cbxBaud, kDefaultBaud);
}

void DialogChoseConnPort::labelParities()
{
    for (int item = 0; item < ui->cbxParity->count(); ++item) {
        ui->cbxParity->setItemText(item, CodeLabels::parity(ui->cbxParity->itemData(item).toInt()));
    }
}

// Ensures that one interface is chosen: with neither button checked, serial is selected and its
// frame shown.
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
    // An unchanged port list is not filled in again, which leaves the user's selection alone.
    if (!ui->cbxUartPort->isEnabled() || portNames == lastPortNames) {
        return;
    }
    // When the chosen port is gone, the first one stays selected.
    const QString chosen = ui->cbxUartPort->currentText();
    // Clearing the box loses the current text, so it was saved above and is selected again below.
    fillPortList(portNames);
    ui->cbxUartPort->setCurrentText(chosen);
    lastPortNames = portNames;
}

void DialogChoseConnPort::on_btnSure_clicked()
{
    // Hidden before the signal, so directly connected handlers run with the dialog already out of
    // the way; its widgets remain and can still be read.
    hide();
    emit sigClickedSureBtn();
}

void DialogChoseConnPort::on_btnLoadDefUartConf_clicked()
{
    // Restores 9600 baud, no parity, 1 stop bit and address 1, and leaves the chosen port as it
    // is.
    chooseData(ui->cbxBaud, kDefaultBaud);
    chooseData(ui->cbxParity, CodeTables::ParityNone);
    chooseData(ui->cbxStopBits, kDefaultStopBits);
    ui->sbxDevAddr->setValue(kDefaultDevAddr);
}
