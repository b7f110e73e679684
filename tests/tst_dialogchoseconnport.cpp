/*
 * Drives the real connection dialog with mouse and keys, then compares what it shows with what its
 * getters return. The port names come from a list in this file instead of the machine:
 * initTestCase hands the combo box a provider that reads it, init fills it anew before each test
 * row, and some tests change it while the dialog is open. A test first calls makeDialog, which
 * installs the row's language and shows the window, and cleanup deletes the dialog and takes the
 * translator out again. Widgets are found by object name, so renaming one in the dialog breaks
 * these tests only when they run.
 */
#include "ui/dialogchoseconnport.h"
#include "ui/scombobox.h"

#include <QtTest>
#include <QtWidgets>

namespace {

// The serial ports the dialog sees; tests change it as a user would plug
// and unplug adapters.
QStringList presentPorts;

// Turns the UTF-8 literals with Chinese labels into strings that can be compared with the widgets'
// texts.
QString u(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The dialog exists from makeDialog until cleanup, so the helpers that reach into it may be called
// only in between.
class TestDialogChoseConnPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensWithEthernetAndFrameHidden();
    void serialChoiceShowsFrameWithDefaults();
    void parity_data();
    void parity();
    void stopBits_data();
    void stopBits();
    void baudAndAddress();
    void itemsCarryTheirValues_data();
    void itemsCarryTheirValues();
    void scanHitIsChosenByValue();
    void portListRefresh_data();
    void portListRefresh();
    void refreshKeepsSelectedPort_data();
    void refreshKeepsSelectedPort();
    void loadDefaultsLeavesPortAlone_data();
    void loadDefaultsLeavesPortAlone();
    void sureHidesAndSignals();
    void enterConfirmsAndKeepsTheChoice_data();
    void enterConfirmsAndKeepsTheChoice();
    void retranslateAppliesCatalogue();

private:
    // Gives null when no child has both this name and this type, so the two must match the
    // dialog's own widgets.
    template<typename T> T *child(const char *name) const
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }
    // Builds the dialog in the language ("zh" or "en") of the row.
    void makeDialog(const QString &language);
    void chooseSerial();
    void selectItem(const char *combo, const QString &text);

    // Loaded once for all tests but installed only where a test needs English. It must outlive its
    // installation, which is why it is a member.
    QTranslator english;
    // Owned by the test and null between rows, so cleanup can delete it even if no dialog was
    // made.
    DialogChoseConnPort *dialog = nullptr;
};

void TestDialogChoseConnPort::initTestCase()
{
    // Has to be set before the first dialog is built, because the dialog lists the ports when it
    // opens. The list is read anew at each call, so a later change to presentPorts is seen.
    SComboBox::setPortNameProvider([] { return presentPorts; });
    // Without the catalogue the English rows could not pass. A failure here keeps Qt Test from
    // running the tests at all.
    QVERIFY(english.load(QStringLiteral("ioSetupWizard7_en_GB.qm"), QStringLiteral(CONFDEV_BINARY_DIR)));
}

void TestDialogChoseConnPort::cleanupTestCase()
{
    // The provider belongs to the class and not to one combo box, so it is taken back at the end.
    SComboBox::setPortNameProvider(nullptr);
}

void TestDialogChoseConnPort::init()
{
    // Runs before every data row, so a port that one row adds or removes does not reach the next.
    presentPorts =
        QStringList{QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1"), QStringLiteral("ttyUSB2")};
}

void TestDialogChoseConnPort::cleanup()
{
    // Cleanup also runs after a failed test. The dialog goes first, so it no longer gets the
    // language change that removing the translator sends out. Removing one that was not installed
    // does no harm.
    delete dialog;
    dialog = nullptr;
    QCoreApplication::removeTranslator(&english);
}

void TestDialogChoseConnPort::makeDialog(const QString &language)
{
    // Installed before the dialog is built, so that its texts are English from the start. For "zh"
    // nothing is installed, as the untranslated texts are the Chinese ones.
    if (language == QLatin1String("en")) {
        QCoreApplication::installTranslator(&english);
    }
    dialog = new DialogChoseConnPort;
    dialog->show();
    // Visibility checks depend on this: a child widget counts as visible only while its window is
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void TestDialogChoseConnPort::chooseSerial()
{
    // A real click takes the same path as a user's choice, including whatever the dialog ties to
    // the button.
    QTest::mouseClick(child<QRadioButton>("rbtUseUart"), Qt::LeftButton);
}

// Selects an item the way it reads on the screen.
void TestDialogChoseConnPort::selectItem(const char *combo, const QString &text)
{
    auto *box = child<QComboBox>(combo);
    // findText gives -1 for an unknown text, and setting that index would clear the selection, so
    // the text is checked first.
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    box->setCurrentIndex(index);
}

void TestDialogChoseConnPort::opensWithEthernetAndFrameHidden()
{
    makeDialog(QStringLiteral("zh"));
    QVERIFY(dialog->isUseEth());
    QVERIFY(!dialog->isUseUart());
    QVERIFY(!child<QFrame>("fraUart")->isVisible());
    // The serial ports are listed already while Ethernet is chosen, and the first of them counts
    // as selected.
    QCOMPARE(child<QComboBox>("cbxUartPort")->count(), 3);
    QCOMPARE(dialog->getPortName(), QStringLiteral("ttyUSB0"));
}

void TestDialogChoseConnPort::serialChoiceShowsFrameWithDefaults()
{
    makeDialog(QStringLiteral("zh"));
    chooseSerial();
    QVERIFY(dialog->isUseUart());
    QVERIFY(!dialog->isUseEth());
    QVERIFY(child<QFrame>("fraUart")->isVisible());
    // The defaults are checked twice, as the text on the screen and as the value from the getter,
    // since either could be wrong alone.
    QCOMPARE(child<QComboBox>("cbxBaud")->currentText(), QStringLiteral("9600"));
    QCOMPARE(child<QComboBox>("cbxStopBits")->currentText(), QStringLiteral("1"));
    QCOMPARE(child<QComboBox>("cbxParity")->currentText(), u("无校验"));
    QCOMPARE(child<QSpinBox>("sbxDevAddr")->value(), 1);
    QCOMPARE(dialog->getBaud(), 9600);
    QCOMPARE(dialog->getParity(), QSerialPort::NoParity);
    QCOMPARE(dialog->getStopBits(), QSerialPort::OneStop);
    QCOMPARE(dialog->getDevAddr(), 1);

    // Going back to Ethernet must hide the frame again, not only switch the choice.
    QTest::mouseClick(child<QRadioButton>("rbtUseEth"), Qt::LeftButton);
    QVERIFY(dialog->isUseEth());
    QVERIFY(!child<QFrame>("fraUart")->isVisible());
}

void TestDialogChoseConnPort::parity_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QSerialPort::Parity>("parity");

    // The same three choices come in both languages, so a getter that went by the shown text would
    // fail in one of them.
    QTest::newRow("none") << "zh" << u("无校验") << QSerialPort::NoParity;
    QTest::newRow("odd") << "zh" << u("奇校验") << QSerialPort::OddParity;
    QTest::newRow("even") << "zh" << u("偶校验") << QSerialPort::EvenParity;
    QTest::newRow("none in English") << "en"
                                     << "None" << QSerialPort::NoParity;
    QTest::newRow("odd in English") << "en"
                                    << "Odd" << QSerialPort::OddParity;
    QTest::newRow("even in English") << "en"
                                     << "Even" << QSerialPort::EvenParity;
}

void TestDialogChoseConnPort::parity()
{
    QFETCH(QString, language);
    QFETCH(QString, item);
    QFETCH(QSerialPort::Parity, parity);

    makeDialog(language);
    chooseSerial();
    // Start from another item so the choice really changes.
    selectItem("cbxParity",
               child<QComboBox>("cbxParity")->itemText(parity == QSerialPort::OddParity ? 2 : 1));
    // The item chosen before is index 2, even, when odd is tested, and index 1, odd, for the other
    // two.
    selectItem("cbxParity", item);
    // The item's own value is not Qt's in every case: odd carries 1, while QSerialPort::OddParity
    // is 3. The getter has to translate it.
    QCOMPARE(dialog->getParity(), parity);
}

void TestDialogChoseConnPort::stopBits_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QSerialPort::StopBits>("stopBits");

    QTest::newRow("one") << "zh"
                         << "1" << QSerialPort::OneStop;
    QTest::newRow("two") << "zh"
                         << "2" << QSerialPort::TwoStop;
    QTest::newRow("one in English") << "en"
                                    << "1" << QSerialPort::OneStop;
    QTest::newRow("two in English") << "en"
                                    << "2" << QSerialPort::TwoStop;
}

void TestDialogChoseConnPort::stopBits()
{
    QFETCH(QString, language);
    QFETCH(QString, item);
    QFETCH(QSerialPort::StopBits, stopBits);

    makeDialog(language);
    chooseSerial();
    // The other item is chosen first, because selecting the current one again changes nothing and
    // would prove nothing for "1", the default.
    selectItem("cbxStopBits", item == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1"));
    selectItem("cbxStopBits", item);
    QCOMPARE(dialog->getStopBits(), stopBits);
}

void TestDialogChoseConnPort::baudAndAddress()
{
    makeDialog(QStringLiteral("zh"));
    chooseSerial();
    // The two rates tried are the last and the first of the list.
    selectItem("cbxBaud", QStringLiteral("115200"));
    QCOMPARE(dialog->getBaud(), 115200);
    selectItem("cbxBaud", QStringLiteral("600"));
    QCOMPARE(dialog->getBaud(), 600);
    child<QSpinBox>("sbxDevAddr")->setValue(247);
    QCOMPARE(dialog->getDevAddr(), 247);
    // The spin box limits what it is given to its range, so 300 ends up as the upper limit, 247.
    child<QSpinBox>("sbxDevAddr")->setValue(300);
    QCOMPARE(dialog->getDevAddr(), 247);
}

void TestDialogChoseConnPort::itemsCarryTheirValues_data()
{
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QVariantList>("values");

    // Texts and values are matched by position, so a new rate has to be added at the same place in
    // both lists.
    QTest::newRow("rates") << "cbxBaud" << QStringList{"600",   "1200",  "2400",  "4800",  "9600",
                                                       "19200", "38400", "57600", "115200"}
                           << QVariantList{600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    QTest::newRow("stop bits") << "cbxStopBits" << QStringList{"1", "2"} << QVariantList{1, 2};
    // The module's parity codes: none, odd, even.
    QTest::newRow("parities") << "cbxParity" << QStringList{u("无校验"), u("奇校验"), u("偶校验")}
                              << QVariantList{0, 1, 2};
}

// The items read as they always have, in their order, and each carries the
// value a choice of it means.
void TestDialogChoseConnPort::itemsCarryTheirValues()
{
    QFETCH(QString, combo);
    QFETCH(QStringList, texts);
    QFETCH(QVariantList, values);

    makeDialog(QStringLiteral("zh"));
    // The converted name lives until the end of this statement, which is long enough for the
    // search.
    auto *box = child<QComboBox>(qPrintable(combo));
    QStringList shownTexts;
    QVariantList shownValues;
    // All items are collected before comparing, so a missing, extra or misplaced item fails as
    // surely as a wrong value.
    for (int item = 0; item < box->count(); ++item) {
        shownTexts << box->itemText(item);
        shownValues << box->itemData(item);
    }
    QCOMPARE(shownTexts, texts);
    QCOMPARE(shownValues, values);
}

// A scan's hit selects the items of its rate and parity, the slow line
// rates included.
void TestDialogChoseConnPort::scanHitIsChosenByValue()
{
    makeDialog(QStringLiteral("en"));
    // The call itself has to switch to serial, as nothing here clicks that button. The parity goes
    // in as Qt's value and must find the item that carries the module's code.
    dialog->chooseSerialModule(QStringLiteral("ttyUSB1"), 1200, QSerialPort::EvenParity, 17);
    QVERIFY(dialog->isUseUart());
    QCOMPARE(child<QComboBox>("cbxBaud")->currentText(), QStringLiteral("1200"));
    QCOMPARE(child<QComboBox>("cbxParity")->currentText(), QStringLiteral("Even"));
    QCOMPARE(dialog->getBaud(), 1200);
    QCOMPARE(dialog->getParity(), QSerialPort::EvenParity);
    QCOMPARE(dialog->getDevAddr(), 17);
}

void TestDialogChoseConnPort::portListRefresh_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("refreshed");

    // Only this row expects a new reading of the ports; the others may open the list or not, but
    // it must keep its old names.
    QTest::newRow("left press") << "left" << true;
    QTest::newRow("right press") << "right" << false;
    QTest::newRow("middle press") << "middle" << false;
    QTest::newRow("F4 key") << "f4" << false;
    QTest::newRow("alt down key") << "altdown" << false;
    QTest::newRow("space key") << "space" << false;
}

// A port plugged in while the dialog is open shows up when the list is
// opened with the left button, and only then.
void TestDialogChoseConnPort::portListRefresh()
{
    QFETCH(QString, gesture);
    QFETCH(bool, refreshed);

    makeDialog(QStringLiteral("zh"));
    chooseSerial();
    auto *ports = child<SComboBox>("cbxUartPort");
    QSignalSpy clicked(ports, &SComboBox::clicked);
    // Added after the dialog has read the ports: four are present now, while the combo box still
    // lists three.
    presentPorts.append(QStringLiteral("ttyACM0"));

    if (gesture == QLatin1String("left")) {
        // A press is enough to open the list, so no release is sent.
        QTest::mousePress(ports, Qt::LeftButton);
    } else if (gesture == QLatin1String("right")) {
        QTest::mousePress(ports, Qt::RightButton);
    } else if (gesture == QLatin1String("middle")) {
        QTest::mousePress(ports, Qt::MiddleButton);
    } else if (gesture == QLatin1String("f4")) {
        // F4, like Alt+Down below, opens a combo box's list from the keyboard, so these rows show
        // that opening alone does not bring a refresh.
        QTest::keyClick(ports, Qt::Key_F4);
    } else if (gesture == QLatin1String("altdown")) {
        QTest::keyClick(ports, Qt::Key_Down, Qt::AltModifier);
    } else {
        QTest::keyClick(ports, Qt::Key_Space);
    }
    // Closes the list if the gesture opened one, so that it does not stay over the dialog; with no
    // open list it changes nothing.
    ports->hidePopup();

    // The clicked signal and the refresh go together: one signal and four ports after a left
    // press, otherwise no signal and three ports.
    QCOMPARE(clicked.count(), refreshed ? 1 : 0);
    QCOMPARE(ports->count(), refreshed ? 4 : 3);
    QCOMPARE(ports->findText(QStringLiteral("ttyACM0")) >= 0, refreshed);
}

void TestDialogChoseConnPort::refreshKeepsSelectedPort_data()
{
    QTest::addColumn<QStringList>("portsNow");
    QTest::addColumn<QString>("selected");

    // The port is kept by name and not by position: ttyUSB1 moves from index 1 to index 2 and
    // stays selected.
    QTest::newRow("port moves down the list") << QStringList{"ttyACM0", "ttyUSB2", "ttyUSB1"} << "ttyUSB1";
    // When the selected name is gone, the first port of the new list takes its place, here
    // ttyUSB2.
    QTest::newRow("selected port unplugged") << QStringList{"ttyUSB2", "ttyACM0"} << "ttyUSB2";
    QTest::newRow("every port unplugged before the first refresh") << QStringList{} << "ttyUSB1";
}

void TestDialogChoseConnPort::refreshKeepsSelectedPort()
{
    QFETCH(QStringList, portsNow);
    QFETCH(QString, selected);

    makeDialog(QStringLiteral("zh"));
    chooseSerial();
    auto *ports = child<SComboBox>("cbxUartPort");
    ports->setCurrentText(QStringLiteral("ttyUSB1"));
    // Changed before the press, since the press is what makes the combo box ask for the ports.
    presentPorts = portsNow;
    QTest::mousePress(ports, Qt::LeftButton);
    ports->hidePopup();

    // An empty enumeration matches the empty list remembered at start, so
    // the old names stay until a refresh has happened once.
    QStringList expected = portsNow.isEmpty() ? QStringList{"ttyUSB0", "ttyUSB1", "ttyUSB2"} : portsNow;
    QStringList items;
    for (int i = 0; i < ports->count(); ++i) {
        items.append(ports->itemText(i));
    }
    // The order counts too: the combo box must show the ports as the provider gave them.
    QCOMPARE(items, expected);
    QCOMPARE(dialog->getPortName(), selected);
}

void TestDialogChoseConnPort::loadDefaultsLeavesPortAlone_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("chinese") << "zh";
    QTest::newRow("english") << "en";
}

void TestDialogChoseConnPort::loadDefaultsLeavesPortAlone()
{
    QFETCH(QString, language);

    makeDialog(language);
    chooseSerial();
    // Every setting is moved off its default first, or the button's effect could not be seen:
    // third port, 115200 baud, even parity, two stop bits, address 9.
    child<QComboBox>("cbxUartPort")->setCurrentIndex(2);
    child<QComboBox>("cbxBaud")->setCurrentIndex(8);
    child<QComboBox>("cbxParity")->setCurrentIndex(2);
    child<QComboBox>("cbxStopBits")->setCurrentIndex(1);
    child<QSpinBox>("sbxDevAddr")->setValue(9);

    QTest::mouseClick(child<QPushButton>("btnLoadDefUartConf"), Qt::LeftButton);

    QCOMPARE(child<QComboBox>("cbxBaud")->currentText(), QStringLiteral("9600"));
    // The default parity must read right in the row's language, so the expected text depends on
    // it.
    QCOMPARE(child<QComboBox>("cbxParity")->currentText(),
             language == QLatin1String("en") ? "None" : u("无校验"));
    QCOMPARE(child<QComboBox>("cbxStopBits")->currentText(), QStringLiteral("1"));
    QCOMPARE(dialog->getBaud(), 9600);
    QCOMPARE(dialog->getParity(), QSerialPort::NoParity);
    QCOMPARE(dialog->getStopBits(), QSerialPort::OneStop);
    QCOMPARE(dialog->getDevAddr(), 1);
    // The port is no line setting with a default, so the third one stays selected, and the choice
    // of serial stays as well.
    QCOMPARE(dialog->getPortName(), QStringLiteral("ttyUSB2"));
    QVERIFY(dialog->isUseUart());
}

void TestDialogChoseConnPort::sureHidesAndSignals()
{
    makeDialog(QStringLiteral("zh"));
    QSignalSpy sure(dialog, &DialogChoseConnPort::sigClickedSureBtn);
    // The receiver reads the dialog while the signal is delivered, so it
    // must find the dialog hidden already.
    bool hiddenWhenSignalled = false;
    // Sender and receiver share a thread, so the lambda runs while the signal is being sent and
    // sees the dialog as a real receiver would. Reading the visibility after the click could not
    // tell which came first.
    connect(dialog, &DialogChoseConnPort::sigClickedSureBtn, this,
            [this, &hiddenWhenSignalled] { hiddenWhenSignalled = !dialog->isVisible(); });
    QTest::mouseClick(child<QPushButton>("btnSure"), Qt::LeftButton);
    QCOMPARE(sure.count(), 1);
    QVERIFY(hiddenWhenSignalled);
    QVERIFY(!dialog->isVisible());
}

// Enter confirms wherever it is pressed, the defaults button included: a
// user who edited the line settings must never find them reset.
void TestDialogChoseConnPort::enterConfirmsAndKeepsTheChoice_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // Key_Enter is the key on the number pad and Key_Return the main one; both have to confirm.
    QTest::newRow("ethernet, enter") << false << "rbtUseEth" << int(Qt::Key_Enter);
    QTest::newRow("serial, enter in the address") << true << "sbxDevAddr" << int(Qt::Key_Enter);
    QTest::newRow("serial, return in the baud rate") << true << "cbxBaud" << int(Qt::Key_Return);
    // Qt lets Enter click a focused push button in a dialog by default. Here that would load the
    // defaults, and the baud rate would read 9600 instead of 115200.
    QTest::newRow("serial, enter on the defaults button")
        << true << "btnLoadDefUartConf" << int(Qt::Key_Enter);
}

void TestDialogChoseConnPort::enterConfirmsAndKeepsTheChoice()
{
    QFETCH(bool, serial);
    QFETCH(QString, focus);
    QFETCH(int, key);

    makeDialog(QStringLiteral("zh"));
    if (serial) {
        chooseSerial();
    }
    // Set in the Ethernet row as well, where the frame is hidden; the values must be kept there
    // too.
    selectItem("cbxBaud", QStringLiteral("115200"));
    selectItem("cbxStopBits", QStringLiteral("2"));
    child<QSpinBox>("sbxDevAddr")->setValue(9);
    QSignalSpy sure(dialog, &DialogChoseConnPort::sigClickedSureBtn);
    // Looked up as a plain QWidget, because the rows name a radio button, a spin box, a combo box
    // and a push button.
    auto *focused = dialog->findChild<QWidget *>(focus);
    QVERIFY(focused);
    focused->setFocus();

    QTest::keyClick(focused, Qt::Key(key));

    // Read after the dialog has closed: confirming only hides it, and its getters must still give
    // the choice.
    QCOMPARE(dialog->getBaud(), 115200);
    QCOMPARE(dialog->getStopBits(), QSerialPort::TwoStop);
    QCOMPARE(dialog->getDevAddr(), 9);
    QCOMPARE(dialog->isUseUart(), serial);
    // Exactly one signal, so the key is not answered twice, once by the focused widget and once by
    // the dialog.
    QCOMPARE(sure.count(), 1);
    QVERIFY(!dialog->isVisible());
}

// A catalogue installed later takes effect on retranslate(); the choices
// made so far stay and still read right.
void TestDialogChoseConnPort::retranslateAppliesCatalogue()
{
    makeDialog(QStringLiteral("zh"));
    chooseSerial();
    // Chosen under its Chinese text, away from the default, so that a selection lost in
    // retranslating would show.
    selectItem("cbxParity", u("偶校验"));
    QCOMPARE(child<QPushButton>("btnSure")->text(), u("确定"));

    QCoreApplication::installTranslator(&english);
    // Must come after the translator is installed, since the texts are looked up again at this
    // call.
    dialog->retranslate();
    QCOMPARE(child<QPushButton>("btnSure")->text(), QStringLiteral("OK"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose interface"));
    // The selected item has a new text but is still the same choice, so the getter below gives
    // even parity as before.
    QCOMPARE(child<QComboBox>("cbxParity")->currentText(), QStringLiteral("Even"));
    QCOMPARE(dialog->getParity(), QSerialPort::EvenParity);
    QVERIFY(dialog->isUseUart());
}

// Widgets need a full QApplication, so this main is used and not the one without a GUI.
QTEST_MAIN(TestDialogChoseConnPort)
#include "tst_dialogchoseconnport.moc"
