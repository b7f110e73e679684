#pragma once

#include <QByteArray>
#include <QtGlobal>

// A small deterministic generator (splitmix64): the same seed and stream give
// the same numbers on every machine and Qt version, unlike the toolkit's own.
class SeededRandom
{
public:
    SeededRandom(quint64 seed, quint64 stream);

    quint64 next();
    QByteArray bytes(int count);
    // Uniform in [0, 1).
    double unit();

private:
    quint64 state;
};
