/*
 * Decodes a module's text bytes and finds the first character that would not survive being written
 * back.
 */
#include "moduletext.h"

namespace {
const ushort kHighestLatin1 = 0xFF;
} // namespace

QString ModuleText::fromBytes(const char *bytes, int size)
{
    // A full field has no zero byte, so size bounds the search; a size of zero or less gives an
    // empty text.
    const size_t length = size > 0 ? qstrnlen(bytes, static_cast<size_t>(size)) : 0;
    return QString::fromLatin1(bytes, static_cast<int>(length));
}

int ModuleText::firstUnkeptCharacter(const QString &text)
{
    for (int k = 0; k < text.size(); ++k) {
        const ushort code = text.at(k).unicode();
        // U+00E9 passes, U+20AC does not.
        if (code == 0 || code > kHighestLatin1) {
            return k;
        }
    }
    return -1;
}
