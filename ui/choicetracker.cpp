/*
 * Keeps the set of boxes whose shown item is nobody's choice. A display adds a box when its value
 * has no item; a matching display, a successful choose or the user's own pick takes it out.
 */
#include "choicetracker.h"

#include <QComboBox>

ChoiceTracker::ChoiceTracker(QObject *parent) : QObject(parent) {}

void ChoiceTracker::show(QComboBox *box, const QString &text)
{
    showItem(box, box->findText(text));
}

void ChoiceTracker::showCode(QComboBox *box, int code)
{
    showItem(box, box->findData(code));
}

void ChoiceTracker::choose(QComboBox *box, const QString &text)
{
    chooseItem(box, box->findText(text));
}

void ChoiceTracker::chooseCode(QComboBox *box, int code)
{
    chooseItem(box, box->findData(code));
}

void ChoiceTracker::showItem(QComboBox *box, int index)
{
    watch(box);
    if (index < 0) {
        // The box still shows its earlier item, so only this entry tells that the item is not the
        // reported value.
        leftOver.insert(box);
        return;
    }
    box->setCurrentIndex(index);
    leftOver.remove(box);
}

void ChoiceTracker::chooseItem(QComboBox *box, int index)
{
    // Unlike showItem, a missing item changes nothing here: a left-over box stays left over, and a
    // box with a choice keeps it.
    watch(box);
    if (index >= 0) {
        box->setCurrentIndex(index);
        leftOver.remove(box);
    }
}

bool ChoiceTracker::lacksChoice(const QComboBox *box) const
{
    return box->currentIndex() < 0 || leftOver.contains(box);
}

// activated() comes from the user only, never from setCurrentIndex().
void ChoiceTracker::watch(QComboBox *box)
{
    if (watched.contains(box)) {
        return;
    }
    // One connection per box is enough. Without this set, repeated displays would pile up
    // connections to the same box.
    watched.insert(box);
    // The signal also comes when the user picks the item already shown, so confirming it counts as
    // a choice.
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, box] { leftOver.remove(box); });
}
