#pragma once

#include <QRegularExpressionValidator>

// The validator of the address fields: the dotted IPv4 pattern, judged on
// what was typed. The fields also carry the input mask "000.000.000.000",
// which fills every digit not typed yet with a blank; the plain pattern
// validator would call such a half-typed address invalid, and the line edit
// would then refuse every deletion or retyping of an address it holds.
class IpAddressValidator : public QRegularExpressionValidator
{
public:
    explicit IpAddressValidator(const QRegularExpression &pattern, QObject *parent = nullptr);

    // Acceptable: four parts that match the pattern. Intermediate: parts
    // still being typed, each empty or a number up to 255. Invalid: a part
    // above 255, or anything the mask would not let through.
    State validate(QString &input, int &pos) const override;
};
