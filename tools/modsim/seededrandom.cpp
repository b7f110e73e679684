/*
 * Steps a 64-bit state by a fixed constant and scrambles a copy of it for each number, so a draw
 * depends only on seed, stream and the number of draws before it.
 */
#include "seededrandom.h"

SeededRandom::SeededRandom(quint64 seed, quint64 stream)
    : state(seed * 0x9E3779B97F4A7C15ull + stream * 0xD1B54A32D192ED03ull + 0x5A33ull)
{
}

quint64 SeededRandom::next()
{
    state += 0x9E3779B97F4A7C15ull;
    quint64 z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

QByteArray SeededRandom::bytes(int count)
{
    QByteArray result;
    result.reserve(count);
    while (result.size() < count) {
        const quint64 value = next();
        for (int k = 0; k < 8 && result.size() < count; ++k) {
            result.append(static_cast<char>((value >> (8 * k)) & 0xFF));
        }
    }
    return result;
}

double SeededRandom::unit()
{
    // 53 bits are what a double holds exactly, so the result cannot round up to 1.
    return static_cast<double>(next() >> 11) / static_cast<double>(1ull << 53);
}
