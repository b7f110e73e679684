#include "choicetracker.h"

#include <QComboBox>

ChoiceTracker::ChoiceTracker(QObject *parent) : QObject(parent) {}

void ChoiceTracker::show(QComboBox *box, const QString &text)
{
    watch(box);
    const int index = box->findText(text);
    if (index < 0) {
        leftOver.insert(box);
        return;
    }
    box->setCurrentIndex(index);
    leftOver.remove(box);
}

void ChoiceTracker::choose(QComboBox *box, const QString &text)
{
    watch(box);
    const int index = box->findText(text);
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
    watched.insert(box);
    connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, box] { leftOver.remove(box); });
}
