// Any text as a dotted address, as an engineer might leave it in an address
// field. A text that converts must come back unchanged through the dotted
// form the window shows.
#include "fuzzsupport.h"
#include "ui/confdevui.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    silenceLogOutput();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
    bool ok = false;
    const quint32 ip = ConfDevUI::stringToIp(text, &ok);
    if (text.split(QLatin1Char('.')).size() != 4 && (ok || ip != 0)) {
        std::abort();
    }
    if (ok) {
        bool allSmall = true;
        for (const QString &part : text.split(QLatin1Char('.'))) {
            allSmall = allSmall && part.toUInt() <= 255;
        }
        bool again = false;
        if (allSmall && ConfDevUI::stringToIp(ConfDevUI::ipToString(ip), &again) != ip) {
            std::abort();
        }
    }
    return 0;
}
