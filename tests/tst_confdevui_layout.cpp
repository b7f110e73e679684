/*
 * Compares a main window and a connection dialog, widget by widget, with tables of expected
 * strings, then checks how they react to changes, typed input and a second language. The helpers
 * at the top turn a live widget into short strings for its place, text, value, limits and state,
 * and the table rows spell out the same strings. initTestCase() installs the slot recorder and the
 * fake port list before it builds the forms, and the tests then share those forms. A test that
 * alters the shared window therefore puts the old state back. The English window is built later,
 * on first request, with the translator installed just for its constructor.
 */
#include "testsupport.h"

#include "ui/confdevui.h"
#include "ui/devicelistmodel.h"
#include "ui/dialogchoseconnport.h"
#include "ui/scombobox.h"

#include <QtTest>
#include <QtWidgets>

// The toolkit's own hook for watching slot calls (the one behind the test
// library's -vs option); exported by QtCore, declared in a private header.
struct QSignalSpyCallbackSet
{
    // For a slot call the caller argument is the object whose slot runs, and the index counts
    // through the whole class hierarchy, so QMetaObject::method() takes it as it is.
    typedef void (*BeginCallback)(QObject *caller, int signalOrMethodIndex, void **argv);
    typedef void (*EndCallback)(QObject *caller, int signalOrMethodIndex);
    // The toolkit reads this struct through its own private declaration, so the order and types of
    // the four members must match that one. slotRecorder also fills them by position.
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
// The toolkit keeps the pointer and does not copy the set, so the set must live as long as it is
// registered. Passing null switches the callbacks off.
void Q_CORE_EXPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callback_set);

namespace {

// Names of the slots of any ConfDevUI that ran since the last clear().
QStringList &slotCalls()
{
    // A function-local static is built on first use, so the list exists whenever the recorder
    // first needs it. Callers get a reference to this one list and must copy it to keep a
    // snapshot.
    static QStringList calls;
    return calls;
}

// Runs just before the slot does, so a slot is noted even if it changes or clears something
// itself. The arguments of the slot are not needed and stay unnamed.
void recordSlotCall(QObject *caller, int methodIndex, void **)
{
    // The exact class name is compared, which drops slots of the toolkit's widgets and of the
    // dialog. It also works for calls made from the body of the ConfDevUI constructor, where the
    // meta-object is already that of ConfDevUI.
    if (qstrcmp(caller->metaObject()->className(), "ConfDevUI") == 0) {
        slotCalls().append(QString::fromLatin1(caller->metaObject()->method(methodIndex).name()));
    }
}

// Only the second member, the one for a slot about to run, is set. The toolkit skips null members,
// so signals and slot ends cost nothing here.
QSignalSpyCallbackSet slotRecorder = {nullptr, recordSlotCall, nullptr, nullptr};

// Fixed names make the port box independent of the machine's real ports. dialogRows() expects them
// joined as "ttyS7|ttyUSB0" with the first one selected, so both places must change together.
const QStringList kTestPorts = {QStringLiteral("ttyS7"), QStringLiteral("ttyUSB0")};

// Where a widget sits: its cell or slot in the layout of its parent, a page
// of a stacked widget, or its geometry.
QString placeOf(QWidget *widget)
{
    // The order of the checks matters, because a widget may fit several of them. The first match
    // decides which form of string is returned.
    QWidget *parent = widget->parentWidget();
    if (parent == nullptr) {
        return QStringLiteral("top");
    }
    // The main window's private layout places the central widget and the status bar, so they have
    // no cell worth comparing. The menu bar is let through: it is no item of that layout, and ends
    // up at the geometry branch as "0,0,850x21".
    if (qobject_cast<QMainWindow *>(parent) != nullptr && qobject_cast<QMenuBar *>(widget) == nullptr) {
        return QStringLiteral("-");
    }
    // Must come before the layout lookup, since a stacked widget also has a layout that would find
    // the page and give a string of the "#0" kind.
    if (auto *stack = qobject_cast<QStackedWidget *>(parent)) {
        return QStringLiteral("page %1").arg(stack->indexOf(widget));
    }
    QLayout *layout = parent->layout();
    // Both a parent without a layout and a widget placed by hand beside a layout give -1, and both
    // then fall back to the geometry.
    const int index = layout != nullptr ? layout->indexOf(widget) : -1;
    if (index >= 0) {
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            // The spans have to be fetched with the position but are not reported, so a changed
            // span goes unnoticed by the tables. For ltxIpAddr the result is "gLayEthConf r2 c2".
            return QStringLiteral("%1 r%2 c%3").arg(layout->objectName()).arg(row).arg(column);
        }
        // Spacers take up indexes too. In horizontalLayout21 the second button is #1 and the third
        // is #3, because a spacer sits at #2.
        return QStringLiteral("%1 #%2").arg(layout->objectName()).arg(index);
    }
    // The geometry is relative to the parent, not to the window. For cboEnMqtt inside its group
    // box it reads "110,30,133x20".
    const QRect g = widget->geometry();
    return QStringLiteral("%1,%2,%3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

// Gives the fixed captions of a widget. What a user can enter, such as the content of a line edit
// or a spin box, is left to valueOf(), and such widgets give an empty string here.
QString textOf(QWidget *widget)
{
    // The common base class covers push buttons, check boxes and radio buttons at once.
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        return button->text();
    }
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        return label->text();
    }
    if (auto *group = qobject_cast<QGroupBox *>(widget)) {
        return group->title();
    }
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        // All items are joined in order, so a missing, added or swapped item changes the string.
        // The stop bit box gives "1|2".
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) {
            items.append(combo->itemText(i));
        }
        return items.join(QLatin1Char('|'));
    }
    return QString();
}

// Gives what is currently chosen or entered. Widgets without such a state, for example labels and
// push buttons, give an empty string, which matches the null strings in the tables.
QString valueOf(QWidget *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        return combo->currentText();
    }
    if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        return QString::number(spin->value());
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        // Printing with the box's own number of decimals gives the digits it displays: 20 with one
        // decimal becomes "20.0".
        return QString::number(spin->value(), 'f', spin->decimals());
    }
    // Push buttons are left out on purpose of this check, so their value stays empty and not
    // "unchecked". The cast below is valid because both classes derive from QAbstractButton.
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
        return static_cast<QAbstractButton *>(widget)->isChecked() ? QStringLiteral("checked")
                                                                   : QStringLiteral("unchecked");
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        return edit->text();
    }
    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget)) {
        return edit->toPlainText();
    }
    if (auto *stack = qobject_cast<QStackedWidget *>(widget)) {
        return QString::number(stack->currentIndex());
    }
    return QString();
}

// Ranges, limits and looks.
QString extraOf(QWidget *widget)
{
    // The parts are collected in the order of the checks below and joined with a comma, so a table
    // entry must list them in that order, as in "max 120, password".
    QStringList extra;
    // Minimum width and bold type are reported for labels and push buttons alone. A minimum width
    // set on another kind of widget does not show up in the tables.
    if (qobject_cast<QLabel *>(widget) || qobject_cast<QPushButton *>(widget)) {
        if (widget->minimumWidth() > 0) {
            extra.append(QStringLiteral("min width %1").arg(widget->minimumWidth()));
        }
        if (widget->font().bold()) {
            // The weight is printed as the toolkit's number, so the expected "bold 75" depends on
            // the font weight scale in which bold is 75.
            extra.append(QStringLiteral("bold %1").arg(widget->font().weight()));
        }
    }
    if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
        extra.append(QStringLiteral("%1..%2").arg(spin->minimum()).arg(spin->maximum()));
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(widget)) {
        // Format 'f' with one decimal keeps a large limit readable. The upper limit of the
        // interval box comes out as "9999999.0" and not in exponent form.
        extra.append(QStringLiteral("%1..%2 dec %3")
                         .arg(spin->minimum(), 0, 'f', 1)
                         .arg(spin->maximum(), 0, 'f', 1)
                         .arg(spin->decimals()));
    }
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        if (edit->maxLength() != 32767) {
            extra.append(QStringLiteral("max %1").arg(edit->maxLength()));
        }
        if (edit->echoMode() == QLineEdit::Password) {
            extra.append(QStringLiteral("password"));
        }
    }
    if (auto *edit = qobject_cast<QPlainTextEdit *>(widget)) {
        extra.append(edit->isReadOnly() ? QStringLiteral("read-only") : QStringLiteral("editable"));
    }
    // The exact name is needed because labels, tables, stacked widgets and text edits also derive
    // from QFrame, and a qobject_cast would accept them all.
    if (qstrcmp(widget->metaObject()->className(), "QFrame") == 0) {
        auto *frame = static_cast<QFrame *>(widget);
        extra.append(QStringLiteral("%1 %2")
                         .arg(frame->frameShape() == QFrame::StyledPanel ? "styled panel" : "other shape")
                         .arg(frame->frameShadow() == QFrame::Raised ? "raised" : "other shadow"));
    }
    return extra.join(QStringLiteral(", "));
}

QString stateOf(QWidget *widget)
{
    // isHidden() tells whether the widget itself is hidden, not whether it can be seen, so the
    // children of a window that was never shown still read "shown". isEnabled() does follow the
    // parents: a child of a disabled widget reads "disabled".
    return QStringLiteral("%1 %2").arg(widget->isHidden() ? "hidden" : "shown",
                                       widget->isEnabled() ? "enabled" : "disabled");
}

// Every widget the form names itself (the toolkit's own inner widgets carry
// names beginning with "qt_" or none).
QStringList namedWidgets(QWidget *root)
{
    QStringList names;
    // The search goes through all levels below the root but does not return the root, so a caller
    // that wants its name has to add it. Names that occur twice stay in the list twice.
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const QString name = widget->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
            names.append(name);
        }
    }
    return names;
}

// One row of a widget table: what the form must hold for the widget.
struct WidgetRow
{
    // Serves both as the object name to search for and as the tag of the data row. The character
    // pointers in a row refer to literals or to the constants kOn and kOff, so rows can be copied
    // freely.
    const char *name;
    // The exact class from the meta-object, not a base class. The port box must be given as
    // "SComboBox", though it passes for a combo box elsewhere.
    const char *cls;
    // Object name of the direct parent, or "-" for a widget without a parent.
    const char *parent;
    // In the notation of placeOf(), for example "gridLayout_3 r0 c2", "page 0" or "30,10,791x131".
    const char *place;
    // Text and value can hold Chinese, so they are decoded strings made with u(), while class,
    // parent, place and state stay plain Latin-1 literals.
    QString text;
    QString value;
    const char *extra;
    // Visibility and enabled flag as stateOf() words them. kOn and kOff cover the usual cases.
    const char *state;
};
using WidgetRows = QVector<WidgetRow>;

void addWidgetRows(const WidgetRows &rows)
{
    // The columns are filled by position in the loop below. As they all hold strings, the type
    // check of the test library would not catch two that are swapped, so keep both lists in the
    // same order.
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("state");
    for (const WidgetRow &row : rows) {
        QTest::newRow(row.name) << QString::fromLatin1(row.cls) << QString::fromLatin1(row.parent)
                                << QString::fromLatin1(row.place) << row.text << row.value
                                << QString::fromUtf8(row.extra) << QString::fromLatin1(row.state);
    }
}

QStringList rowNames(const WidgetRows &rows)
{
    QStringList names;
    for (const WidgetRow &row : rows) {
        names.append(QString::fromLatin1(row.name));
    }
    return names;
}

// Works only inside a test function whose data function called addWidgetRows(), because it fetches
// the columns of the current row. A failed check returns from this helper and not from its caller,
// so callers have nothing after it that relies on success.
void compareWidget(QWidget *root)
{
    QFETCH(QString, cls);
    QFETCH(QString, parent);
    QFETCH(QString, place);
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(QString, extra);
    QFETCH(QString, state);
    // The tag of the current row is the object name, so no separate column is needed for it.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // findChild() never returns the object it is called on, so the first table row, the form
    // itself, needs its own case.
    QWidget *widget = root->objectName() == name ? root : root->findChild<QWidget *>(name);
    // Stops here for a missing widget, before the lines below use the pointer.
    QVERIFY2(widget != nullptr, qPrintable(name));
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), cls);
    QCOMPARE(widget->parentWidget() ? widget->parentWidget()->objectName() : QStringLiteral("-"), parent);
    QCOMPARE(placeOf(widget), place);
    QCOMPARE(textOf(widget), text);
    QCOMPARE(valueOf(widget), value);
    QCOMPARE(extraOf(widget), extra);
    QCOMPARE(stateOf(widget), state);
}

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// State words for the tables. kOff means hidden but still enabled; a widget that is visible but
// disabled needs its own literal.
const char kOn[] = "shown enabled";
const char kOff[] = "hidden enabled";

bool hasChinese(const QString &text)
{
    for (const QChar c : text) {
        // This range runs from the ideographic punctuation through kana to the common ideographs.
        // The character 中, for example, is 0x4E2D.
        if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) {
            return true;
        }
        // Full-width forms count as well, so a leftover "（" or "，" in an otherwise English text is
        // found too.
        if (c.unicode() >= 0xFF00 && c.unicode() <= 0xFFEF) {
            return true;
        }
    }
    return false;
}

// Width the widget's text needs, and the room the widget has for it.
int textWidthOf(QWidget *widget)
{
    // A closed box displays its current item alone, so the joined list from textOf() would demand
    // far too much width.
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        return combo->fontMetrics().horizontalAdvance(combo->currentText());
    }
    // The size hint includes the indicator and the gap before the text. textRoomOf() returns the
    // full width for these widgets, so the two numbers cover the same parts.
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
        return widget->sizeHint().width();
    }
    return widget->fontMetrics().horizontalAdvance(textOf(widget));
}

// Must measure the same parts as textWidthOf() for each kind of widget, or the comparison in
// textsFit() means nothing.
int textRoomOf(QWidget *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = combo->rect();
        // Asks the style for the edit field, which leaves out the frame and the arrow button. The
        // full width of the box would overstate the room.
        return combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .width();
    }
    if (qobject_cast<QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(widget);
        option.rect = widget->rect();
        // The contents rectangle is the button without its bevel and margins, as the current style
        // draws them.
        return widget->style()->subElementRect(QStyle::SE_PushButtonContents, &option, widget).width();
    }
    // Labels, group boxes, check boxes and radio buttons are given their full width.
    return widget->width();
}

} // namespace

// The test library runs the private slots in the order they are declared, with initTestCase()
// first and cleanupTestCase() last. A function ending in _data supplies rows, and its partner runs
// once for each row. The table checks come early, while the window is still in its initial state
// and has never been shown; textsFit(), which shows it, comes last.
class TestConfDevUiLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void mainWindowTree_data();
    void mainWindowTree();
    void mainWindowHasNoOtherWidgets();
    void dialogTree_data();
    void dialogTree();
    void dialogHasNoOtherWidgets();
    void spacersAndMargins_data();
    void spacersAndMargins();
    void windowSizesAndTitle();
    void deviceListView();
    void initialSelectionsTriggerNoSlot();
    void laterChangeTriggersSlot_data();
    void laterChangeTriggersSlot();
    void addressValidators_data();
    void addressValidators();
    void typedAddresses_data();
    void typedAddresses();
    void mqttServerPortBounds();
    void englishCatalogueCoversEveryText();
    void englishWindowShowsNoChinese();
    void textsFit_data();
    void textsFit();

private:
    QWidget *field(const char *name) const { return window->findChild<QWidget *>(QLatin1String(name)); }
    // A window built with the given catalogue installed (none for Chinese).
    ConfDevUI *windowIn(const QString &language);

    // The Chinese window, built without a translator. It is shared by the tests and has no parent,
    // so cleanupTestCase() deletes it.
    ConfDevUI *window = nullptr;
    // Stays hidden through all tests. Those that need a dialog in English or on screen build their
    // own.
    DialogChoseConnPort *dialog = nullptr;
    // Copy of the recorder's list taken right after the window was built. Later tests clear the
    // list itself.
    QStringList callsDuringConstruction;
    // Loaded once but installed just while an English form is being built, so that other forms
    // keep their Chinese texts.
    QTranslator english;
    // Kept as a flag so that a missing catalogue fails the tests that need it and leaves the
    // others running.
    bool englishLoaded = false;
    // Null until windowIn() is first asked for a language other than "zh".
    ConfDevUI *englishWindow = nullptr;
};

void TestConfDevUiLayout::initTestCase()
{
    // The window's UDP device functions bind their sockets at once.
    CONFDEV_REQUIRE_PRIVATE_NETWORK();
    // The desktop font the fixed geometry is made for; the offscreen
    // platform would default to 12 pt.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    // Has to come before the dialog is built, so that its port box can offer the two test names.
    SComboBox::setPortNameProvider([] { return kTestPorts; });
    // Registered before the window exists, since initialSelectionsTriggerNoSlot() is about the
    // calls made inside its constructor.
    qt_register_signal_spy_callbacks(&slotRecorder);
    slotCalls().clear();
    window = new ConfDevUI;
    // Copied before anything else happens, so the list holds the calls from building the window
    // and no later ones.
    callsDuringConstruction = slotCalls();
    dialog = new DialogChoseConnPort;
    // Loading does not install the translator. The compiled catalogue is taken from the build
    // directory.
    englishLoaded =
        english.load(QStringLiteral("ioSetupWizard7_en_GB.qm"), QStringLiteral(CONFDEV_BINARY_DIR));
}

void TestConfDevUiLayout::cleanupTestCase()
{
    // Done before the windows are deleted, so slots that run during their destruction are no
    // longer recorded.
    qt_register_signal_spy_callbacks(nullptr);
    SComboBox::setPortNameProvider(nullptr);
    delete dialog;
    delete window;
    // May still be null if no test asked for the English window; delete accepts that.
    delete englishWindow;
}

// Any language other than "zh" gives the English window. The caller must not delete the result, as
// both windows belong to the test object.
ConfDevUI *TestConfDevUiLayout::windowIn(const QString &language)
{
    if (language == QLatin1String("zh")) {
        return window;
    }
    if (englishWindow == nullptr) {
        // The translator is in place exactly while the constructor sets the texts. Removing it
        // afterwards keeps it from affecting forms that are built later.
        QCoreApplication::installTranslator(&english);
        englishWindow = new ConfDevUI;
        QCoreApplication::removeTranslator(&english);
    }
    return englishWindow;
}

namespace {

// The table is used twice: mainWindowTree() compares each row with its widget, and
// mainWindowHasNoOtherWidgets() compares the set of names. A named widget added to the form
// therefore needs a row here, and a removed one must lose its row.
WidgetRows mainWindowRows()
{
    WidgetRows rows;
    // A null string compares equal to an empty one, so it stands for "no text" and "no value".
    const QString none;
    // A top-level window that was never shown counts as hidden, hence kOff. That holds as long as
    // no earlier test shows it.
    rows.append({"ConfDevUI", "ConfDevUI", "-", "top", none, none, "", kOff});
    rows.append({"centralwidget", "QWidget", "ConfDevUI", "-", none, none, "", kOn});
    rows.append({"tabVDevList", "QTableView", "centralwidget", "30,10,791x131", none, none, "", kOn});
    rows.append({"layoutWidget34", "QWidget", "centralwidget", "30,149,323x198", none, none, "", kOn});
    rows.append({"label_35", "QLabel", "layoutWidget34", "gridLayout_3 r0 c0", u("串口通信协议"), none,
                 "min width 140", kOn});
    rows.append({"cbxUartProtocol", "QComboBox", "layoutWidget34", "gridLayout_3 r0 c2", "MODBUS-RTU",
                 "MODBUS-RTU", "", kOn});
    rows.append({"label_31", "QLabel", "layoutWidget34", "gridLayout_3 r1 c0", u("波特率"), none, "", kOn});
    rows.append({"cbxUartBaud", "QComboBox", "layoutWidget34", "gridLayout_3 r1 c2",
                 "2400|4800|9600|19200|38400|57600|115200", "9600", "", kOn});
    rows.append({"label_32", "QLabel", "layoutWidget34", "gridLayout_3 r2 c0", u("停止位"), none, "", kOn});
    rows.append(
        {"cbxUartStopBits", "QComboBox", "layoutWidget34", "gridLayout_3 r2 c2", "1|2", "1", "", kOn});
    rows.append({"label_33", "QLabel", "layoutWidget34", "gridLayout_3 r3 c0", u("校验位"), none, "", kOn});
    rows.append({"cbxUartParity", "QComboBox", "layoutWidget34", "gridLayout_3 r3 c2",
                 u("无校验|奇校验|偶校验"), u("无校验"), "", kOn});
    rows.append({"label_34", "QLabel", "layoutWidget34", "gridLayout_3 r4 c0", u("设备地址"), none, "", kOn});
    rows.append(
        {"sbxUartSetDevAddr", "QSpinBox", "layoutWidget34", "gridLayout_3 r4 c2", none, "1", "1..247", kOn});
    // The four widgets of these two rows are hidden at the start, yet their cells, items, ranges
    // and defaults are checked like those of visible ones.
    rows.append({"label_asciiAutoSendSw", "QLabel", "layoutWidget34", "gridLayout_3 r5 c0",
                 u("ASCII自动发送"), none, "", kOff});
    rows.append({"cbxUartAsciiAutoSendSw", "QComboBox", "layoutWidget34", "gridLayout_3 r5 c2",
                 u("不自动发送|自动发送"), u("不自动发送"), "", kOff});
    rows.append({"label_asciiAutoSendSpaceMs", "QLabel", "layoutWidget34", "gridLayout_3 r6 c0",
                 u("自动发送间隔时间（ms）"), none, "", kOff});
    rows.append({"sbxUartAsciiAutoSend", "QSpinBox", "layoutWidget34", "gridLayout_3 r6 c2", none, "500",
                 "50..10000000", kOff});
    rows.append(
        {"btnWUartConf", "QPushButton", "centralwidget", "30,349,221x24", u("写入串口配置"), none, "", kOn});
    rows.append({"layoutWidget33", "QWidget", "centralwidget", "431,150,281x196", none, none, "", kOn});
    rows.append({"labEthProtocol", "QLabel", "layoutWidget33", "gLayEthConf r0 c0", u("网络通信协议"), none,
                 "min width 100", kOff});
    rows.append({"cbxEthProtocol", "QComboBox", "layoutWidget33", "gLayEthConf r0 c2", "MODBUS-TCP",
                 "MODBUS-TCP", "", kOff});
    rows.append({"labDhcp", "QLabel", "layoutWidget33", "gLayEthConf r1 c0", "DHCP", none, "", kOff});
    rows.append(
        {"cboEthDhcp", "QCheckBox", "layoutWidget33", "gLayEthConf r1 c2", u("打开"), "unchecked", "", kOff});
    // The input mask keeps the dots in an otherwise empty address.
    rows.append({"labIpAddr", "QLabel", "layoutWidget33", "gLayEthConf r2 c0", u("IP地址"), none, "", kOn});
    rows.append(
        {"ltxIpAddr", "QLineEdit", "layoutWidget33", "gLayEthConf r2 c2", none, "...", "max 15", kOn});
    rows.append({"labMask", "QLabel", "layoutWidget33", "gLayEthConf r3 c0", u("子网掩码"), none, "", kOn});
    rows.append({"ltxtMask", "QLineEdit", "layoutWidget33", "gLayEthConf r3 c2", none, "...", "max 15", kOn});
    rows.append({"labGetway", "QLabel", "layoutWidget33", "gLayEthConf r4 c0", u("网关"), none, "", kOn});
    rows.append(
        {"ltxGetway", "QLineEdit", "layoutWidget33", "gLayEthConf r4 c2", none, "...", "max 15", kOn});
    rows.append({"labDns1", "QLabel", "layoutWidget33", "gLayEthConf r5 c0", "DNS1", none, "", kOff});
    rows.append(
        {"ltxtDns1", "QLineEdit", "layoutWidget33", "gLayEthConf r5 c2", none, "...", "max 15", kOff});
    rows.append({"labDns2", "QLabel", "layoutWidget33", "gLayEthConf r6 c0", "DNS2", none, "", kOff});
    rows.append(
        {"ltxtDns2", "QLineEdit", "layoutWidget33", "gLayEthConf r6 c2", none, "...", "max 15", kOff});
    rows.append(
        {"btnWEthConf", "QPushButton", "centralwidget", "430,349,169x24", u("写入网络配置"), none, "", kOn});
    rows.append({"label_3", "QLabel", "centralwidget", "30,380,131x16", u("配置提示"), none, "", kOn});
    rows.append(
        {"pTxtDisHint", "QPlainTextEdit", "centralwidget", "20,400,801x221", none, none, "editable", kOn});
    rows.append({"layoutWidget36", "QWidget", "centralwidget", "10,640,821x26", none, none, "", kOn});
    rows.append({"btnSelectCommPort", "QPushButton", "layoutWidget36", "horizontalLayout21 #0",
                 u("选择连接接口"), none, "min width 190", kOn});
    // The one row of this table that is visible but disabled, so neither kOn nor kOff fits.
    rows.append({"btnConnDev", "QPushButton", "layoutWidget36", "horizontalLayout21 #1", u("连接设备"), none,
                 "", "shown disabled"});
    // The index jumps from #1 to #3 because a spacer lies between. The spacers at #2, #5 and #7
    // are checked by spacersAndMargins().
    rows.append({"btnEthSearchDev", "QPushButton", "layoutWidget36", "horizontalLayout21 #3",
                 u("搜索以太网设备"), none, "", kOff});
    rows.append({"btntReadConf", "QPushButton", "layoutWidget36", "horizontalLayout21 #4", u("读配置状态"),
                 none, "", kOff});
    rows.append({"btnResetDev", "QPushButton", "layoutWidget36", "horizontalLayout21 #6", u("重启设备"), none,
                 "", kOn});
    rows.append({"btnLoadDefConf", "QPushButton", "layoutWidget36", "horizontalLayout21 #8",
                 u("载入默认参数"), none, "", kOn});
    rows.append({"btnLanguage", "QPushButton", "layoutWidget36", "horizontalLayout21 #9", "English", none,
                 "bold 75", kOn});
    // Starts at x = 880 while the window is 850 wide, so this block lies beyond the right edge. It
    // still counts as shown here, and textsFit() skips it by its position.
    rows.append({"layoutWidget35", "QWidget", "centralwidget", "880,70,218x86", none, none, "", kOn});
    rows.append(
        {"label_44", "QLabel", "layoutWidget35", "gridLayout_12 r0 c0", u("CAN通信协议"), none, "", kOn});
    rows.append({"cbxCanProtocol", "QComboBox", "layoutWidget35", "gridLayout_12 r0 c2", "ZT-CAN V1",
                 "ZT-CAN V1", "", kOn});
    rows.append({"label_45", "QLabel", "layoutWidget35", "gridLayout_12 r1 c0", u("CAN地址"), none, "", kOn});
    rows.append(
        {"sbxCanSetDevAddr", "QSpinBox", "layoutWidget35", "gridLayout_12 r1 c2", none, "1", "1..247", kOn});
    rows.append(
        {"label_46", "QLabel", "layoutWidget35", "gridLayout_12 r2 c0", u("CAN波特率"), none, "", kOn});
    rows.append({"cbxCanBaud", "QComboBox", "layoutWidget35", "gridLayout_12 r2 c2",
                 "1M|800K|500K|250K|125K|100K|50K|20K|10K", "1M", "", kOn});
    rows.append(
        {"btnWCanConf", "QPushButton", "centralwidget", "880,160,169x24", u("写入CAN配置"), none, "", kOn});
    // The group box is hidden itself, but its children keep their own flags. That is why most rows
    // below say kOn although none of them can be seen.
    rows.append({"grbMqtt", "QGroupBox", "centralwidget", "1140,61,661x561", u("MQTT配置"), none, "", kOff});
    rows.append({"labMqttEn", "QLabel", "grbMqtt", "23,30,72x20", u("MQTT功能"), none, "", kOn});
    rows.append({"cboEnMqtt", "QCheckBox", "grbMqtt", "110,30,133x20", u("打开"), "unchecked", "", kOn});
    rows.append({"labMqttPubModel", "QLabel", "grbMqtt", "20,70,72x20", u("主题发布模式"), none, "", kOn});
    // The second item is the initial one, not the first, so the form has to select it explicitly.
    // laterChangeTriggersSlot() relies on this when it selects item 0.
    rows.append({"cbxMqttSubType", "QComboBox", "grbMqtt", "110,70,110x22",
                 u("数据变动时发送|定时发送|询问时发送"), u("定时发送"), "", kOn});
    rows.append({"labMinOrAutoSpacePub", "QLabel", "grbMqtt", "20,100,137x21",
                 u("最小/自动发送间隔时间（s）"), none, "", kOn});
    rows.append({"dsbMinOrAutoSpaceSendSec", "QDoubleSpinBox", "grbMqtt", "169,100,81x22", none, "20.0",
                 "0.1..9999999.0 dec 1", kOn});
    rows.append({"labMqttPub", "QLabel", "grbMqtt", "20,160,180x21", u("MQTT发布主题（上传采集数据）"), none,
                 "", kOn});
    rows.append({"ltxMqttPubSubject", "QLineEdit", "grbMqtt", "230,160,377x21", none, none, "max 120", kOn});
    rows.append({"labMqttSub", "QLabel", "grbMqtt", "20,190,180x21", u("MQTT订阅主题（接收输出设定）"), none,
                 "", kOff});
    rows.append({"ltxMqttSubSubject", "QLineEdit", "grbMqtt", "230,190,371x21", none, none, "max 120", kOff});
    rows.append({"labMqttServerAddr_2", "QLabel", "grbMqtt", "20,220,60x21", u("服务器类型"), none, "", kOn});
    rows.append(
        {"cbxMqttType", "QComboBox", "grbMqtt", "110,220,110x22", u("通用|阿里云"), u("通用"), "", kOn});
    rows.append({"labMqttServerAddr", "QLabel", "grbMqtt", "20,260,97x21", u("服务器地址"), none, "", kOn});
    rows.append({"ltxMqttServerAddr", "QLineEdit", "grbMqtt", "149,260,460x21", none, none, "max 120", kOn});
    rows.append({"labMqttServerPort", "QLabel", "grbMqtt", "21,290,97x21", u("服务器端口"), none, "", kOn});
    rows.append(
        {"sbxMqttServerPort", "QSpinBox", "grbMqtt", "150,290,460x21", none, "1883", "1..65535", kOn});
    // The value is the index of the page in front. Page 0 goes with the first item of cbxMqttType.
    rows.append({"stackedWidget_mqtt", "QStackedWidget", "grbMqtt", "10,340,641x151", none, "0", "", kOn});
    rows.append({"pageNormal", "QWidget", "stackedWidget_mqtt", "page 0", none, none, "", kOn});
    rows.append({"layoutWidget37", "QWidget", "pageNormal", "10,10,591x141", none, none, "", kOn});
    rows.append({"label", "QLabel", "layoutWidget37", "gridLayout_15 r0 c2",
                 u("匿名登录时，用户名、密码不填"), none, "", kOn});
    rows.append(
        {"labMqttUserName", "QLabel", "layoutWidget37", "gridLayout_15 r1 c0", u("用户名"), none, "", kOn});
    rows.append({"ltxMqttUserName", "QLineEdit", "layoutWidget37", "gridLayout_15 r1 c2", none, none,
                 "max 120", kOn});
    rows.append(
        {"labMqttPassword", "QLabel", "layoutWidget37", "gridLayout_15 r2 c0", u("密码"), none, "", kOn});
    rows.append({"ltxMqttPassword", "QLineEdit", "layoutWidget37", "gridLayout_15 r2 c2", none, none,
                 "max 120, password", kOn});
    rows.append({"labMqttSubject_3", "QLabel", "layoutWidget37", "gridLayout_15 r3 c0",
                 u("ClientID(非必填）"), none, "", kOn});
    rows.append(
        {"ltxMqttClient", "QLineEdit", "layoutWidget37", "gridLayout_15 r3 c2", none, none, "max 120", kOn});
    // The stacked widget hides the page it does not show.
    rows.append({"pageAliyun", "QWidget", "stackedWidget_mqtt", "page 1", none, none, "", kOff});
    rows.append({"layoutWidget_2", "QWidget", "pageAliyun", "10,10,611x131", none, none, "", kOn});
    rows.append({"labMqttServerAddr_3", "QLabel", "layoutWidget_2", "gridLayout_13 r0 c0", "ProductKey", none,
                 "", kOn});
    rows.append({"ltxMqttAliyunProductKey", "QLineEdit", "layoutWidget_2", "gridLayout_13 r0 c2", none, none,
                 "max 120", kOn});
    rows.append({"labMqttServerPort_2", "QLabel", "layoutWidget_2", "gridLayout_13 r1 c0", "DeviceName", none,
                 "", kOn});
    rows.append({"ltxMqttAliyunDeviceName", "QLineEdit", "layoutWidget_2", "gridLayout_13 r1 c2", none, none,
                 "max 120", kOn});
    rows.append({"labMqttUserName_2", "QLabel", "layoutWidget_2", "gridLayout_13 r2 c0", "DeviceSecret", none,
                 "", kOn});
    rows.append({"ltxMqttAliyunDeviceSecret", "QLineEdit", "layoutWidget_2", "gridLayout_13 r2 c2", none,
                 none, "max 120, password", kOn});
    rows.append(
        {"btnWEthMqtt", "QPushButton", "grbMqtt", "470,530,169x24", u("写入MQTT配置"), none, "", kOn});
    rows.append({"menubar", "QMenuBar", "ConfDevUI", "0,0,850x21", none, none, "", kOn});
    rows.append({"statusbar", "QStatusBar", "ConfDevUI", "-", none, none, "", kOn});
    return rows;
}

} // namespace

namespace {

// The Ethernet choice is checked at the start and the serial frame is hidden with it. The widgets
// inside the frame still read kOn, since they are not hidden themselves.
WidgetRows dialogRows()
{
    const QString none;
    return {
        {"DialogChoseConnPort", "DialogChoseConnPort", "-", "top", none, none, "", kOff},
        {"rbtUseUart", "QRadioButton", "DialogChoseConnPort", "30,20,201x20", u("使用串口配置"), "unchecked",
         "", kOn},
        {"rbtUseEth", "QRadioButton", "DialogChoseConnPort", "30,50,201x20", u("使用以太网接口配置"),
         "checked", "", kOn},
        {"fraUart", "QFrame", "DialogChoseConnPort", "20,70,211x191", none, none, "styled panel raised",
         kOff},
        {"layoutWidget333", "QWidget", "fraUart", "10,10,171x136", none, none, "", kOn},
        {"label_25", "QLabel", "layoutWidget333", "gridLayoutUart r0 c0", u("串口"), none, "", kOn},
        {"cbxUartPort", "SComboBox", "layoutWidget333", "gridLayoutUart r0 c2", "ttyS7|ttyUSB0", "ttyS7", "",
         kOn},
        {"label_26", "QLabel", "layoutWidget333", "gridLayoutUart r1 c0", u("波特率"), none, "", kOn},
        {"cbxBaud", "QComboBox", "layoutWidget333", "gridLayoutUart r1 c2",
         "600|1200|2400|4800|9600|19200|38400|57600|115200", "9600", "", kOn},
        {"label_27", "QLabel", "layoutWidget333", "gridLayoutUart r2 c0", u("停止位"), none, "", kOn},
        {"cbxStopBits", "QComboBox", "layoutWidget333", "gridLayoutUart r2 c2", "1|2", "1", "", kOn},
        {"label_28", "QLabel", "layoutWidget333", "gridLayoutUart r3 c0", u("校验位"), none, "", kOn},
        {"cbxParity", "QComboBox", "layoutWidget333", "gridLayoutUart r3 c2", u("无校验|奇校验|偶校验"),
         u("无校验"), "", kOn},
        {"label_29", "QLabel", "layoutWidget333", "gridLayoutUart r4 c0", u("设备地址"), none, "", kOn},
        {"sbxDevAddr", "QSpinBox", "layoutWidget333", "gridLayoutUart r4 c2", none, "1", "1..247", kOn},
        {"btnLoadDefUartConf", "QPushButton", "fraUart", "10,160,171x24", u("载入默认参数"), none, "", kOn},
        {"btnSure", "QPushButton", "DialogChoseConnPort", "150,280,75x24", u("确定"), none, "", kOn},
    };
}

// Finds differences in both directions: a widget without a row and a row without a widget each
// make the lists unequal. A name used twice in the form shows up as well.
void checkNoOtherWidgets(QWidget *root, const WidgetRows &rows)
{
    QStringList actual = namedWidgets(root);
    // namedWidgets() leaves out the root, while the tables list it in their first row.
    actual.append(root->objectName());
    QStringList expected = rowNames(rows);
    // The form lists its widgets in tree order and the table in its own, so both are sorted before
    // they are compared.
    actual.sort();
    expected.sort();
    QCOMPARE(actual, expected);
}

} // namespace

void TestConfDevUiLayout::mainWindowTree_data()
{
    addWidgetRows(mainWindowRows());
}

void TestConfDevUiLayout::mainWindowTree()
{
    compareWidget(window);
}

void TestConfDevUiLayout::mainWindowHasNoOtherWidgets()
{
    checkNoOtherWidgets(window, mainWindowRows());
}

void TestConfDevUiLayout::dialogTree_data()
{
    addWidgetRows(dialogRows());
}

void TestConfDevUiLayout::dialogTree()
{
    compareWidget(dialog);
}

void TestConfDevUiLayout::dialogHasNoOtherWidgets()
{
    // A failure inside the helper returns from the helper alone, so the checks below still run and
    // may report more.
    checkNoOtherWidgets(dialog, dialogRows());
    QCOMPARE(dialog->size(), QSize(261, 329));
    QCOMPARE(dialog->windowTitle(), u("选择连接接口"));
    auto *uart = dialog->findChild<QRadioButton *>(QStringLiteral("rbtUseUart"));
    auto *eth = dialog->findChild<QRadioButton *>(QStringLiteral("rbtUseEth"));
    QVERIFY(uart->group() != nullptr);
    QCOMPARE(uart->group()->objectName(), QStringLiteral("buttonGroup"));
    // The buttons come in the order they were added to the group. The extra parentheses are needed
    // because the macro would split its arguments at the comma inside the braces.
    QCOMPARE(uart->group()->buttons(), (QList<QAbstractButton *>{uart, eth}));
    QVERIFY(uart->group()->exclusive());
}

void TestConfDevUiLayout::spacersAndMargins_data()
{
    // Object name of the widget that holds the layout. It can be in either form, and the test
    // looks in the window first.
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("index"); // cell index in the layout, spacers included
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("policy");

    // These words must match what spacersAndMargins() builds from the size policy of the spacer it
    // finds.
    const QString h = QStringLiteral("horizontal expanding");
    const QString v = QStringLiteral("vertical expanding");
    const QString fixed = QStringLiteral("horizontal fixed");
    QTest::newRow("serial row 1") << "layoutWidget34" << 1 << "r1 c1" << QSize(40, 20) << h;
    QTest::newRow("serial row 7") << "layoutWidget34" << 2 << "r7 c2" << QSize(20, 40) << v;
    QTest::newRow("ethernet row 2") << "layoutWidget33" << 1 << "r2 c1" << QSize(13, 17) << h;
    QTest::newRow("ethernet row 7") << "layoutWidget33" << 2 << "r7 c2" << QSize(20, 40) << v;
    QTest::newRow("can row 0") << "layoutWidget35" << 1 << "r0 c1" << QSize(20, 20) << fixed;
    QTest::newRow("can row 3") << "layoutWidget35" << 2 << "r3 c2" << QSize(20, 40) << v;
    // The number before the cell is the spacer's place among the spacers alone. In this layout the
    // spacers lie at #2, #5 and #7 and are numbered 1, 2 and 3.
    QTest::newRow("button row 3rd") << "layoutWidget36" << 1 << "#2" << QSize(5, 20) << h;
    QTest::newRow("button row 6th") << "layoutWidget36" << 2 << "#5" << QSize(5, 20) << h;
    QTest::newRow("button row 8th") << "layoutWidget36" << 3 << "#7" << QSize(5, 20) << h;
    QTest::newRow("generic broker row 1") << "layoutWidget37" << 1 << "r1 c1" << QSize(20, 17) << fixed;
    QTest::newRow("generic broker row 2") << "layoutWidget37" << 2 << "r2 c1" << QSize(20, 17) << fixed;
    QTest::newRow("aliyun row 0") << "layoutWidget_2" << 1 << "r0 c1" << QSize(20, 17) << fixed;
    QTest::newRow("aliyun row 1") << "layoutWidget_2" << 2 << "r1 c1" << QSize(20, 17) << fixed;
    QTest::newRow("aliyun row 2") << "layoutWidget_2" << 3 << "r2 c1" << QSize(20, 17) << fixed;
    // Each of the five dialog rows has one spacer in column 1. Rows count from 0 and spacers from
    // 1, so row 3 is looked up as spacer 4 and expected at "r3 c1".
    for (int row = 0; row < 5; ++row) {
        QTest::addRow("dialog row %d", row)
            << "layoutWidget333" << row + 1 << QStringLiteral("r%1 c1").arg(row) << QSize(40, 20) << h;
    }
}

// Finds the n-th spacer (counted from 1) of the container's layout and
// tells where it sits.
void TestConfDevUiLayout::spacersAndMargins()
{
    QFETCH(QString, container);
    QFETCH(int, index);
    QFETCH(QString, cell);
    QFETCH(QSize, size);
    QFETCH(QString, policy);

    QWidget *holder = window->findChild<QWidget *>(container);
    // The container names of the dialog do not occur in the window's table, so a miss here means
    // the dialog is meant.
    if (holder == nullptr) {
        holder = dialog->findChild<QWidget *>(container);
    }
    QVERIFY(holder != nullptr);
    QLayout *layout = holder->layout();
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    int seen = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QSpacerItem *spacer = layout->itemAt(i)->spacerItem();
        // The count goes up for spacers alone, because the right side of || is not evaluated for
        // other items. With index 2, the first spacer makes seen 1 and is passed over, and the
        // second makes it 2 and is examined.
        if (spacer == nullptr || ++seen != index) {
            continue;
        }
        // The plain index suits a box layout; a grid layout replaces it with row and column just
        // below.
        QString where = QStringLiteral("#%1").arg(i);
        if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            where = QStringLiteral("r%1 c%2").arg(row).arg(column);
        }
        QCOMPARE(where, cell);
        QCOMPARE(spacer->sizeHint(), size);
        const QSizePolicy sizePolicy = spacer->sizePolicy();
        // A spacer does not store its direction, so it is read from the policies: a horizontal
        // spacer has Minimum as its vertical policy, and a vertical one has it as its horizontal
        // policy.
        const bool horizontal = sizePolicy.verticalPolicy() == QSizePolicy::Minimum;
        const QSizePolicy::Policy along =
            horizontal ? sizePolicy.horizontalPolicy() : sizePolicy.verticalPolicy();
        // Any policy along the spacer other than Fixed is reported as "expanding".
        QCOMPARE(QStringLiteral("%1 %2").arg(horizontal ? "horizontal" : "vertical",
                                             along == QSizePolicy::Fixed ? "fixed" : "expanding"),
                 policy);
        // The wanted spacer was found and passed, so the failure after the loop must not be
        // reached. That line is for a layout with fewer spacers than the row asks for.
        return;
    }
    QFAIL("spacer missing");
}

void TestConfDevUiLayout::windowSizesAndTitle()
{
    QCOMPARE(window->size(), QSize(850, 710));
    QCOMPARE(window->minimumSize(), QSize(500, 700));
    // The maximum equals the initial size, so the window can shrink to 500 by 700 but never grow.
    QCOMPARE(window->maximumSize(), QSize(850, 710));
    // The two spaces at the end belong to the prefix. What follows them is tested for being a
    // single non-empty word, without fixing its content.
    const QString prefix = u("通信配置工具 V3.51  ");
    QVERIFY2(window->windowTitle().startsWith(prefix), qPrintable(window->windowTitle()));
    const QString webAddress = window->windowTitle().mid(prefix.size());
    QVERIFY(!webAddress.isEmpty());
    QVERIFY(!webAddress.contains(QLatin1Char(' ')));
}

void TestConfDevUiLayout::deviceListView()
{
    auto *view = window->findChild<QTableView *>(QStringLiteral("tabVDevList"));
    // The cast checks that the view shows the program's own model. The result is used further down
    // to give the list some columns.
    auto *model = qobject_cast<DeviceListModel *>(view->model());
    QVERIFY(model != nullptr);
    QCOMPARE(view->model()->rowCount(), 0);
    QCOMPARE(view->model()->columnCount(), 0);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
    QCOMPARE(view->verticalHeader()->defaultAlignment(), Qt::AlignCenter);
    // Columns the list gets later take the header's resize mode.
    QStringList sixColumns;
    for (int column = 0; column < 6; ++column) {
        sixColumns << QString::number(column);
    }
    model->replaceRows(sixColumns, {});
    // Section 5 exists only while the model has its six columns, so the mode is read before the
    // model is emptied again.
    const QHeaderView::ResizeMode mode = view->horizontalHeader()->sectionResizeMode(5);
    // Comes before the comparison, which would leave the function on failure with the columns
    // still in the shared window.
    model->replaceRows({}, {});
    QCOMPARE(mode, QHeaderView::ResizeToContents);
}

void TestConfDevUiLayout::initialSelectionsTriggerNoSlot()
{
    // Comparing with an empty list, and not just testing for emptiness, puts the slot names into
    // the failure message. Selecting the second publish mode at the start is a change of text, for
    // example, and must not have run its slot.
    QCOMPARE(callsDuringConstruction, QStringList());
}

void TestConfDevUiLayout::laterChangeTriggersSlot_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<int>("index"); // item to select, or the check state
    QTest::addColumn<QString>("slot");

    // The index must differ from the initial one, or the box sends no signal. The server type
    // starts at 0 and goes to 1, the publish mode starts at 1 and goes to 0.
    QTest::newRow("server type") << "cbxMqttType" << 1 << "on_cbxMqttType_currentTextChanged";
    QTest::newRow("publish mode") << "cbxMqttSubType" << 0 << "on_cbxMqttSubType_currentTextChanged";
    QTest::newRow("ascii auto-send") << "cbxUartAsciiAutoSendSw" << 1
                                     << "on_cbxUartAsciiAutoSendSw_currentTextChanged";
    // The protocol box has a single item; no selection is a change too.
    QTest::newRow("serial protocol") << "cbxUartProtocol" << -1 << "on_cbxUartProtocol_currentTextChanged";
    // The column holds plain numbers, so the check state is stored as an integer and turned back
    // into the enum by the test.
    QTest::newRow("dhcp") << "cboEthDhcp" << int(Qt::Checked) << "on_cboEthDhcp_stateChanged";
}

void TestConfDevUiLayout::laterChangeTriggersSlot()
{
    QFETCH(QString, widget);
    QFETCH(int, index);
    QFETCH(QString, slot);

    QWidget *target = window->findChild<QWidget *>(widget);
    auto *combo = qobject_cast<QComboBox *>(target);
    auto *check = qobject_cast<QCheckBox *>(target);
    // Remembers the item or check state so that the shared window can be put back. A target that
    // is no combo box is taken to be a check box.
    const int before = combo != nullptr ? combo->currentIndex() : check->checkState();
    // Forgets the calls left over from earlier tests, so the count below covers this one change.
    slotCalls().clear();
    if (combo != nullptr) {
        combo->setCurrentIndex(index);
    } else {
        check->setCheckState(Qt::CheckState(index));
    }
    // Taken before the old state is restored, because restoring is a change as well and runs the
    // slot a second time.
    const QStringList calls = slotCalls();
    // Restored before the check, since a failing QCOMPARE leaves the function at once.
    if (combo != nullptr) {
        combo->setCurrentIndex(before);
    } else {
        check->setCheckState(Qt::CheckState(before));
    }
    // Exactly one call is required: none would mean that the slot is not connected, two that it is
    // connected twice. Other slots that run along are ignored.
    QCOMPARE(calls.count(slot), 1);
}

void TestConfDevUiLayout::addressValidators_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("state");

    const int ok = QValidator::Acceptable;
    const int bad = QValidator::Invalid;
    // Each of the five address fields gets the same six texts, which makes 30 rows.
    const char *const edits[] = {"ltxIpAddr", "ltxtMask", "ltxGetway", "ltxtDns1", "ltxtDns2"};
    for (const char *edit : edits) {
        // Parts with leading zeros are accepted as well as short ones. The upper limit is tested
        // on the first, an inner and the last part.
        QTest::addRow("%s padded", edit) << edit << "192.168.001.030" << ok;
        QTest::addRow("%s short", edit) << edit << "10.0.0.1" << ok;
        QTest::addRow("%s highest", edit) << edit << "255.255.255.255" << ok;
        QTest::addRow("%s 256 first", edit) << edit << "256.1.1.1" << bad;
        QTest::addRow("%s 256 last", edit) << edit << "1.1.1.256" << bad;
        QTest::addRow("%s 300 inside", edit) << edit << "10.300.0.1" << bad;
    }
}

void TestConfDevUiLayout::addressValidators()
{
    QFETCH(QString, edit);
    QFETCH(QString, text);
    QFETCH(int, state);

    auto *lineEdit = window->findChild<QLineEdit *>(edit);
    QVERIFY(qobject_cast<const QRegularExpressionValidator *>(lineEdit->validator()) != nullptr);
    // The toolkit drops a blank character of space from the mask it reports.
    QCOMPARE(lineEdit->inputMask(), QStringLiteral("000.000.000.000"));
    QCOMPARE(lineEdit->displayText(), QStringLiteral("   .   .   .   "));
    QCOMPARE(lineEdit->placeholderText(), QStringLiteral("255.255.255.0"));
    // validate() takes its text and position by non-const reference, so both have to be variables.
    int position = 0;
    // Calls the validator directly, so the input mask plays no part here. typedAddresses() covers
    // the two together.
    QCOMPARE(int(lineEdit->validator()->validate(text, position)), state);
}

void TestConfDevUiLayout::typedAddresses_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");

    // Twelve digits are enough, because the mask supplies the dots.
    QTest::newRow("full address") << "192168001030"
                                  << "192.168.001.030" << true;
    // The mask admits digits only, so 1, 9 and 2 remain and fill the first part. The empty parts
    // leave just their dots.
    QTest::newRow("letters dropped") << "1a9b2"
                                     << "192..." << false;
    // The 6 is refused at the moment it is typed, since no valid address starts with 256. What
    // stays is 25 in the first part.
    QTest::newRow("a part above 255 is refused") << "256"
                                                 << "25..." << false;
    // The first nine digits fill three parts, then 2 and 5 are taken and 6 is refused. The shorter
    // address that remains is valid.
    QTest::newRow("the last part above 255 is refused") << "010000000256"
                                                        << "010.000.000.25" << true;
    // A typed dot jumps to the next part, and text() leaves out the skipped blanks, so the short
    // form comes back unchanged.
    QTest::newRow("dots move to the next part") << "10.0.0.1"
                                                << "10.0.0.1" << true;
    QTest::newRow("half typed") << "192.168.1."
                                << "192.168.1." << false;
}

// Typed input goes through the mask and the validator together.
void TestConfDevUiLayout::typedAddresses()
{
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(bool, acceptable);

    auto *address = window->findChild<QLineEdit *>(QStringLiteral("ltxIpAddr"));
    // A separate field takes the keys, so the address in the shared window stays empty. It borrows
    // the validator without owning it and is destroyed first, while the window still keeps it
    // alive.
    QLineEdit edit;
    edit.setValidator(address->validator());
    edit.setInputMask(address->inputMask());
    QTest::keyClicks(&edit, keys);
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.hasAcceptableInput(), acceptable);
}

void TestConfDevUiLayout::mqttServerPortBounds()
{
    auto *port = window->findChild<QSpinBox *>(QStringLiteral("sbxMqttServerPort"));
    QCOMPARE(port->value(), 1883);
    port->setValue(65535);
    // A step beyond the maximum must stay at 65535 and not wrap round to 1.
    port->stepUp();
    QCOMPARE(port->value(), 65535);
    // Values out of range are pulled to the nearest limit: 70000 becomes 65535, and 0 becomes 1.
    port->setValue(70000);
    QCOMPARE(port->value(), 65535);
    port->setValue(0);
    QCOMPARE(port->value(), 1);
    // The window is shared, so the port goes back to its initial value.
    port->setValue(1883);
}

// Every message of the catalogue has its English text; only the language
// button's text turns Chinese, so the toggle reads "中文" in English.
void TestConfDevUiLayout::englishCatalogueCoversEveryText()
{
    // Reads the editable catalogue from the source tree and not the compiled one, because the
    // marks for unfinished entries are found there.
    QFile file(TestSupport::sourcePath(QStringLiteral("translations/ioSetupWizard7_en_GB.ts")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString source;
    int messages = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("source")) {
            // In each message the source text stands before its translation, so this variable
            // holds the matching text when the translation is reached. It also names the entry in
            // a failure message.
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // A finished entry has no type attribute; unfinished or dropped ones carry one. It
            // must be read before readElementText(), which moves the reader on to the end of the
            // element.
            const bool finished = xml.attributes().value(QStringLiteral("type")).isEmpty();
            const QString translation = xml.readElementText();
            ++messages;
            QVERIFY2(finished && !translation.isEmpty(), qPrintable(source));
            if (source == QLatin1String("English")) {
                QCOMPARE(translation, u("中文"));
            } else {
                QVERIFY2(!hasChinese(translation), qPrintable(source));
            }
        }
    }
    // The loop also ends when the reader meets malformed XML, so without this check a broken file
    // would pass with the messages read so far.
    QVERIFY(!xml.hasError());
    // A lower bound, so that a nearly empty catalogue cannot pass just because none of its few
    // entries is wrong.
    QVERIFY(messages > 100);
}

void TestConfDevUiLayout::englishWindowShowsNoChinese()
{
    QVERIFY(englishLoaded);
    // Installs and removes the translator itself, which is why it has to be installed again for
    // the dialog.
    ConfDevUI *englishMain = windowIn(QStringLiteral("en"));
    QCoreApplication::installTranslator(&english);
    DialogChoseConnPort englishDialog;
    QCoreApplication::removeTranslator(&english);
    // The titles are checked on their own because findChildren() does not return the forms
    // themselves.
    QVERIFY(!hasChinese(englishMain->windowTitle()));
    QVERIFY(!hasChinese(englishDialog.windowTitle()));
    QList<QWidget *> widgets = englishMain->findChildren<QWidget *>();
    widgets += englishDialog.findChildren<QWidget *>();
    for (QWidget *widget : qAsConst(widgets)) {
        // This button shows the language one can switch to, so it is the one place where Chinese
        // is expected in the English window.
        if (widget->objectName() == QLatin1String("btnLanguage")) {
            QCOMPARE(textOf(widget), u("中文"));
        } else {
            // For a combo box the text holds all items, so one left untranslated is found even if
            // it is not selected.
            QVERIFY2(!hasChinese(textOf(widget)), qPrintable(widget->objectName()));
        }
    }
}

void TestConfDevUiLayout::textsFit_data()
{
    QTest::addColumn<QString>("language");
    // The values are the ones windowIn() tells apart.
    QTest::newRow("chinese") << "zh";
    QTest::newRow("english") << "en";
}

// What the user sees of the shown window and dialog (visible, and left of
// the window's right edge) is wide enough for its text in either language.
void TestConfDevUiLayout::textsFit()
{
    QFETCH(QString, language);
    QVERIFY(englishLoaded);
    if (language == QLatin1String("en")) {
        QCoreApplication::installTranslator(&english);
    }
    // Built here so that its texts follow the language of the row; the shared dialog is Chinese.
    DialogChoseConnPort shownDialog;
    // Does nothing harmful in the Chinese row, where the translator was not installed. It comes
    // before windowIn(), which manages the translator on its own.
    QCoreApplication::removeTranslator(&english);
    ConfDevUI *shown = windowIn(language);
    for (QWidget *top : {static_cast<QWidget *>(shown), static_cast<QWidget *>(&shownDialog)}) {
        top->show();
        // Layouts and styles give their final sizes once the window is on screen, so measuring
        // earlier could yield wrong widths.
        QVERIFY(QTest::qWaitForWindowExposed(top));
        // The serial frame shows only once serial is chosen.
        if (top == &shownDialog) {
            QTest::mouseClick(shownDialog.findChild<QRadioButton *>(QStringLiteral("rbtUseUart")),
                              Qt::LeftButton);
        }
        // Collected after the click, so the widgets of the serial frame are visible and get
        // measured.
        const QList<QWidget *> widgets = top->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            const QString text = textOf(widget);
            // Leaves out widgets without text, those not visible, and those that start at or
            // beyond the right edge. The CAN block at x = 880 in a window 850 wide is skipped this
            // way.
            if (text.isEmpty() || !widget->isVisible() || widget->mapTo(top, QPoint()).x() >= top->width()) {
                continue;
            }
            QVERIFY2(textRoomOf(widget) >= textWidthOf(widget),
                     qPrintable(QStringLiteral("%1 \"%2\" needs %3, has %4")
                                    .arg(widget->objectName(), text)
                                    .arg(textWidthOf(widget))
                                    .arg(textRoomOf(widget))));
        }
        // Returns the window to the hidden state it had before, as it is shared.
        top->hide();
    }
}

// Supplies main(), which creates the QApplication that widgets need and runs the class. The
// generated code is included below because the class with Q_OBJECT is declared in a source file
// and not in a header.
QTEST_MAIN(TestConfDevUiLayout)
#include "tst_confdevui_layout.moc"
