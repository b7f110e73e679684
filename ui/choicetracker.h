#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class QComboBox;

// Knows whether each combo box of the form holds a choice: the value the
// module reported, shown, or an item the user picked. A display that meets a
// value a box has no item for leaves the box as it was, so the item it then
// shows is neither, until the user picks one.
class ChoiceTracker : public QObject
{
    Q_OBJECT

public:
    explicit ChoiceTracker(QObject *parent = nullptr);

    // Shows what the module reported: selects the item with exactly this
    // text, or leaves the box as it is when no item has it.
    void show(QComboBox *box, const QString &text);
    // The same for a box whose items carry the module's codes as their data.
    void showCode(QComboBox *box, int code);
    // Selects an item on the user's behalf (the defaults, for one).
    void choose(QComboBox *box, const QString &text);
    void chooseCode(QComboBox *box, int code);
    // True for a box left over by a display, and for a blank one.
    bool lacksChoice(const QComboBox *box) const;

private:
    void watch(QComboBox *box);
    void showItem(QComboBox *box, int index);
    void chooseItem(QComboBox *box, int index);

    QSet<const QComboBox *> watched;
    QSet<const QComboBox *> leftOver;
};
