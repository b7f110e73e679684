// Any text as a module uid: conversion must never read outside the text, and
// an accepted uid must come back unchanged (in lower case) through the words.
#include "comm/lib/modbus/virmodbusport.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    silenceLogOutput();
    const QString uid = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    bool ok = false;
    const QByteArray bytes = mcuUidToBytes(uid, &ok);
    if (bytes.size() != 12) {
        std::abort();
    }
    if (ok) {
        auto word = [&bytes](int first) {
            quint32 value = 0;
            for (int k = 0; k < 4; ++k) {
                value = value << 8 | static_cast<uchar>(bytes.at(first + k));
            }
            return value;
        };
        if (uidWordsToString(word(0), word(4), word(8)) != uid.toLower()) {
            std::abort();
        }
    }
    return 0;
}
