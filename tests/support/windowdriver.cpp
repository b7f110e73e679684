/*
 * Finds the window's widgets by object name and drives them with clicks, keys and direct settings.
 * The connection dialog is looked up among the top-level widgets right after the button that opens
 * it was clicked. A failed QVERIFY or QCOMPARE in these helpers returns from the helper alone: the
 * failure is recorded, but the calling test function goes on.
 */
#include "windowdriver.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

namespace {
QDialog *connectionDialog()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        if (widget->objectName() == QLatin1String("DialogChoseConnPort")) {
            return qobject_cast<QDialog *>(widget);
        }
    }
    return nullptr;
}
} // namespace

WindowDriver::WindowDriver()
{
    window.show();
}

QString WindowDriver::cell(int row, int column) const
{
    return list()->model()->index(row, column).data().toString();
}

int WindowDriver::selectedRow() const
{
    const QModelIndexList selected = list()->selectionModel()->selectedRows();
    // No selection and several selected rows both give -1.
    return selected.size() == 1 ? selected.first().row() : -1;
}

QStringList WindowDriver::hints() const
{
    // An empty box gives one empty entry, not an empty list, because split() keeps empty parts.
    return find<QPlainTextEdit>("pTxtDisHint")->toPlainText().split(QLatin1Char('\n'));
}

void WindowDriver::chooseEthernet()
{
    button("btnSelectCommPort")->click();
    // The dialog must open without blocking: click() returns after its handlers do, so a modal
    // loop there would keep this line from being reached.
    QDialog *dialog = connectionDialog();
    QVERIFY(dialog && dialog->isVisible());
    dialog->findChild<QRadioButton *>(QStringLiteral("rbtUseEth"))->click();
    dialog->findChild<QPushButton *>(QStringLiteral("btnSure"))->click();
}

QList<QPushButton *> WindowDriver::actionButtons() const
{
    QList<QPushButton *> buttons;
    for (const char *name : {"btnSelectCommPort", "btnConnDev", "btnEthSearchDev", "btntReadConf",
                             "btnResetDev", "btnWUartConf", "btnWEthConf", "btnWEthMqtt", "btnWCanConf"}) {
        buttons << button(name);
    }
    return buttons;
}

void WindowDriver::chooseSerial(const QString &portName, int address, int baud)
{
    button("btnSelectCommPort")->click();
    QDialog *dialog = connectionDialog();
    QVERIFY(dialog && dialog->isVisible());
    dialog->findChild<QRadioButton *>(QStringLiteral("rbtUseUart"))->click();
    auto *port = dialog->findChild<QComboBox *>(QStringLiteral("cbxUartPort"));
    // findText() gives -1 for a port the box does not offer. The helper then leaves before btnSure
    // is clicked, and the dialog stays open.
    const int index = port->findText(portName);
    QVERIFY2(index >= 0, qPrintable(portName));
    port->setCurrentIndex(index);
    dialog->findChild<QSpinBox *>(QStringLiteral("sbxDevAddr"))->setValue(address);
    auto *rate = dialog->findChild<QComboBox *>(QStringLiteral("cbxBaud"));
    const int rateIndex = rate->findText(QString::number(baud));
    QVERIFY2(rateIndex >= 0, qPrintable(QString::number(baud)));
    rate->setCurrentIndex(rateIndex);
    dialog->findChild<QPushButton *>(QStringLiteral("btnSure"))->click();
}

void WindowDriver::clickRow(int row)
{
    QTableView *view = list();
    // visualRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // view.
    const QModelIndex index = view->model()->index(row, 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

void WindowDriver::selectText(const char *comboName, const QString &text)
{
    // Setting the index in code does not emit activated(), unlike the key presses of pickText().
    QComboBox *box = combo(comboName);
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

// With the keyboard: End, Home and then Down to the item. Each key that moves
// the current item activates it, and End then Home moves it at least once,
// so even the item already shown ends up picked.
void WindowDriver::pickText(const char *comboName, const QString &text)
{
    QComboBox *box = combo(comboName);
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Home);
    // Index 3 takes three Down presses from the top. The comparison at the end catches a key that
    // skipped an item, such as a disabled one.
    for (int step = 0; step < index; ++step) {
        QTest::keyClick(box, Qt::Key_Down);
    }
    QCOMPARE(box->currentIndex(), index);
}
