// Any text as a dotted address, as an engineer might leave it in an address
// field. A text that is accepted has four parts of at most 255, and the word
// it gives comes back unchanged through the dotted form shown for it.
#include "prj/document/ipv4text.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    quint32 word = 0;
    if (!ipv4FromText(text, &word)) {
        return 0;
    }
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4) {
        std::abort();
    }
    for (int k = 0; k < parts.size(); ++k) {
        bool ok = false;
        const uint octet = parts.at(k).toUInt(&ok);
        if (!ok || octet > 255 || ((word >> (8 * k)) & 0xFF) != octet) {
            std::abort();
        }
    }
    quint32 again = 0;
    if (!ipv4FromText(ipv4ToText(word), &again) || again != word) {
        std::abort();
    }
    return 0;
}
