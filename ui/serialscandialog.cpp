/*
 * Turns the choices into a SerialScanPlan, hands it to the SerialScan member and follows the run
 * through that object's signals. Whether a scan runs is asked of the scan itself; the start
 * button's text only mirrors it, set on start and put back in scanEnded(). hits and the result
 * table grow together, so a row's number is also the index of its hit, and both are emptied when a
 * new scan starts. Choosing a row cancels the scan, reports the hit and then closes the dialog.
 */
#include "serialscandialog.h"

#include "codelabels.h"
#include "prj/document/codetables.h"
#include "prj/session/seriallinecodes.h"
#include "scombobox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const int kLowestAddress = 1;
const int kHighestAddress = 247;
const int kDefaultBaud = 9600;
const int kMsPerSecond = 1000;
const QSize kPreferredSize(720, 420);
// Item data of the choices that try every rate or every parity.
const int kEveryChoice = -1;
// The header labels and the cells in addHit() follow this order; a new column has to be added in
// all three places.
enum ResultColumn { AddressColumn, BaudColumn, ParityColumn, ModelColumn, UidColumn, ColumnCount };

} // namespace

SerialScanDialog::SerialScanDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SerialScanDialog"));
    setWindowTitle(tr("扫描串口设备"));
    makeWidgets();
    // Wide enough for a row's whole uid.
    resize(kPreferredSize);
    connect(&scan, &SerialScan::progress, this, &SerialScanDialog::showProgress);
    connect(&scan, &SerialScan::found, this, &SerialScanDialog::addHit);
    connect(&scan, &SerialScan::finished, this, &SerialScanDialog::scanEnded);
    // Closing the dialog lets go of the port at once.
    connect(this, &QDialog::finished, &scan, &SerialScan::cancel);
}

void SerialScanDialog::makeWidgets()
{
    port = new SComboBox(this);
    port->setObjectName(QStringLiteral("scanPort"));
    port->addItems(SComboBox::availablePortNames());
    // Runs before the list opens. Clearing loses the selection, so it is restored by name; if that
    // port has gone, the first of the new names stays selected.
    connect(port, &SComboBox::clicked, this, [this]() {
        const QString chosen = port->currentText();
        port->clear();
        port->addItems(SComboBox::availablePortNames());
        port->setCurrentText(chosen);
    });
    baud = new QComboBox(this);
    baud->setObjectName(QStringLiteral("scanBaud"));
    baud->addItem(tr("全部波特率"), kEveryChoice);
    for (const qint64 rate : CodeTables::uartBauds) {
        // Held as int, the type that the default's lookup and plan() use.
        baud->addItem(QString::number(rate), static_cast<int>(rate));
    }
    // Looked up by value because the entry for all rates comes first. 9600 has to stay in the
    // table: without it findData() gives -1 and no rate is selected.
    baud->setCurrentIndex(baud->findData(kDefaultBaud));
    parity = new QComboBox(this);
    parity->setObjectName(QStringLiteral("scanParity"));
    for (const CodeName &entry : CodeTables::parities) {
        // The text comes from the table's code but the data is the serial port's own parity value,
        // which plan() casts straight back.
        parity->addItem(CodeLabels::parity(entry.code),
                        static_cast<int>(SerialLineCodes::parity(entry.code)));
    }
    // Added last, so the table's first parity is the one preselected.
    parity->addItem(tr("全部校验方式"), kEveryChoice);
    firstAddress = new QSpinBox(this);
    firstAddress->setObjectName(QStringLiteral("scanFirstAddress"));
    lastAddress = new QSpinBox(this);
    lastAddress->setObjectName(QStringLiteral("scanLastAddress"));
    for (QSpinBox *box : {firstAddress, lastAddress}) {
        box->setRange(kLowestAddress, kHighestAddress);
    }
    // After setRange(): a spin box starts with a maximum of 99 and would cut 247 down to it. The
    // first address needs no value, as the range lifts its 0 to 1.
    lastAddress->setValue(kHighestAddress);
    auto *addresses = new QHBoxLayout;
    addresses->addWidget(firstAddress);
    addresses->addWidget(new QLabel(QStringLiteral("-"), this));
    addresses->addWidget(lastAddress);
    modeSwitch =
        new QCheckBox(tr("每个地址先发送ASCII转Modbus命令（出厂状态的设备；每个地址多约0.4秒）"), this);
    modeSwitch->setObjectName(QStringLiteral("scanModeSwitch"));

    auto *form = new QFormLayout;
    form->addRow(tr("串口"), port);
    form->addRow(tr("波特率"), baud);
    form->addRow(tr("校验"), parity);
    form->addRow(tr("地址范围"), addresses);
    form->addRow(modeSwitch);

    startButton = new QPushButton(tr("开始扫描"), this);
    startButton->setObjectName(QStringLiteral("scanStart"));
    connect(startButton, &QPushButton::clicked, this, &SerialScanDialog::startOrCancel);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("scanProgress"));
    progress->setValue(0);
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("scanStatus"));
    status->setWordWrap(true);

    results = new QTableWidget(0, ColumnCount, this);
    results->setObjectName(QStringLiteral("scanResults"));
    results->setHorizontalHeaderLabels({tr("地址"), tr("波特率"), tr("校验"), tr("型号"), tr("UID")});
    results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results->setSelectionBehavior(QAbstractItemView::SelectRows);
    results->setSelectionMode(QAbstractItemView::SingleSelection);
    results->horizontalHeader()->setStretchLastSection(true);
    results->verticalHeader()->hide();
    // The row and column of the signal are dropped; chooseSelected() reads the current row, which
    // the click has set.
    connect(results, &QTableWidget::cellDoubleClicked, this, &SerialScanDialog::chooseSelected);
    useButton = new QPushButton(tr("使用所选设备连接"), this);
    useButton->setObjectName(QStringLiteral("scanUse"));
    useButton->setEnabled(false);
    connect(useButton, &QPushButton::clicked, this, &SerialScanDialog::chooseSelected);
    connect(results, &QTableWidget::itemSelectionChanged, this,
            [this]() { useButton->setEnabled(!results->selectedItems().isEmpty()); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(startButton);
    buttons->addStretch();
    buttons->addWidget(useButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(progress);
    layout->addWidget(status);
    layout->addWidget(results);
    layout->addLayout(buttons);
}

QString SerialScanDialog::parityText(QSerialPort::Parity choice)
{
    return CodeLabels::parity(SerialLineCodes::parityCode(choice));
}

SerialScanPlan SerialScanDialog::plan() const
{
    SerialScanPlan planned;
    planned.portName = port->currentText();
    if (baud->currentData().toInt() == kEveryChoice) {
        planned.bauds.clear();
        for (const qint64 rate : CodeTables::uartBauds) {
            planned.bauds.append(static_cast<int>(rate));
        }
    } else {
        planned.bauds = {baud->currentData().toInt()};
    }
    if (parity->currentData().toInt() == kEveryChoice) {
        // Written out here, not taken from CodeTables::parities: a parity added to that table
        // becomes a choice of its own but is not part of this one until listed here.
        planned.parities = {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity};
    } else {
        planned.parities = {static_cast<QSerialPort::Parity>(parity->currentData().toInt())};
    }
    // The two boxes do not limit each other, so the ends are put in order: 20 and 5 scan 5 to 20.
    planned.firstAddress = qMin(firstAddress->value(), lastAddress->value());
    planned.lastAddress = qMax(firstAddress->value(), lastAddress->value());
    planned.sendModeSwitch = modeSwitch->isChecked();
    return planned;
}

void SerialScanDialog::startOrCancel()
{
    // The button's text is left alone here; scanEnded() resets it when the scan reports its end.
    if (scan.isRunning()) {
        scan.cancel();
        return;
    }
    const SerialScanPlan planned = plan();
    // Checked before anything is cleared, so a start without a port keeps the earlier results.
    if (planned.portName.isEmpty()) {
        status->setText(tr("请选择串口"));
        return;
    }
    hits.clear();
    results->setRowCount(0);
    progress->setRange(0, planned.stepCount());
    progress->setValue(0);
    // Rounded up to whole seconds: 1200 ms gives (1200 + 999) / 1000 = 2, and 1000 ms stays 1.
    status->setText(
        tr("最长约需%1秒").arg((SerialScan::longestMs(planned) + kMsPerSecond - 1) / kMsPerSecond));
    startButton->setText(tr("停止扫描"));
    // Last, so that signals sent from within start() find the cleared lists and are not
    // overwritten by the texts set above.
    scan.start(planned);
}

void SerialScanDialog::showProgress(int done, int total, int rate, QSerialPort::Parity lineParity,
                                    int address)
{
    progress->setRange(0, total);
    progress->setValue(done);
    status->setText(tr("正在扫描：%1 %2，地址%3").arg(rate).arg(parityText(lineParity)).arg(address));
}

void SerialScanDialog::addHit(const SerialScanHit &hit)
{
    // Appended to both lists at the end, which keeps row and index equal. Letting the table sort
    // its rows would break that and make chooseSelected() report another module.
    hits.append(hit);
    const int row = results->rowCount();
    results->insertRow(row);
    const QStringList cells{QString::number(hit.address), QString::number(hit.baud), parityText(hit.parity),
                            hit.device.model, hit.device.uid};
    for (int column = 0; column < cells.size(); ++column) {
        results->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    results->resizeColumnsToContents();
}

void SerialScanDialog::scanEnded(SerialScan::Outcome outcome, const QString &portError)
{
    startButton->setText(tr("开始扫描"));
    switch (outcome) {
    case SerialScan::Outcome::Done:
        // Only a completed scan fills the bar; the other outcomes leave it where the scan stopped.
        // Hits found until then stay listed and can be chosen in all cases.
        progress->setValue(progress->maximum());
        status->setText(tr("扫描完成，找到%1个设备").arg(hits.size()));
        break;
    case SerialScan::Outcome::Cancelled:
        status->setText(tr("扫描已停止，找到%1个设备").arg(hits.size()));
        break;
    case SerialScan::Outcome::PortFailed:
        // The error text tells the two failures apart: with one the port is reported as not
        // opened, without one as failed while scanning.
        status->setText(portError.isEmpty() ? tr("串口出错，扫描已停止")
                                            : tr("串口无法打开：%1").arg(portError));
        break;
    }
}

void SerialScanDialog::chooseSelected()
{
    const int row = results->currentRow();
    // The current row is -1 when there is none, and hits.at() must not be given an index outside
    // the list.
    if (row < 0 || row >= hits.size()) {
        return;
    }
    // Cancelled before the signal, so the scan is told to let go of the port before a receiver
    // tries to connect through it.
    scan.cancel();
    emit moduleChosen(hits.at(row));
    accept();
}
