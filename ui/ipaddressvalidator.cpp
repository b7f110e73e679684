/*
 * Judges four dotted parts with the mask's blanks taken out and leaves the final word, as well as
 * any text of another shape, to the inherited pattern check.
 */
#include "ipaddressvalidator.h"

#include <QStringList>

IpAddressValidator::IpAddressValidator(const QRegularExpression &pattern, QObject *parent)
    : QRegularExpressionValidator(pattern, parent)
{
}

QValidator::State IpAddressValidator::validate(QString &input, int &pos) const
{
    const QStringList parts = input.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        return QRegularExpressionValidator::validate(input, pos);
    }
    QStringList typed;
    bool complete = true;
    for (const QString &part : parts) {
        const QString digits = QString(part).remove(QLatin1Char(' '));
        bool isNumber = false;
        const uint value = digits.toUInt(&isNumber);
        // An empty part passes as not typed yet; "256" fails by value and "0001" by length.
        if (!digits.isEmpty() && (!isNumber || digits.size() > 3 || value > 255)) {
            return Invalid;
        }
        complete = complete && !digits.isEmpty();
        typed << digits;
    }
    if (!complete) {
        return Intermediate;
    }
    // The pattern gets a copy without blanks and a position of its own, so the field's text and
    // cursor stay untouched.
    QString address = typed.join(QLatin1Char('.'));
    int addressPos = 0;
    return QRegularExpressionValidator::validate(address, addressPos) == Acceptable ? Acceptable : Invalid;
}
