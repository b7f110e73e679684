#pragma once

#include <QByteArray>
#include <QString>

// A module keeps each text as bytes, zero-padded to the end of its field,
// and the tool reads and writes them as Latin-1: one character a byte, the
// one mapping that gives back every byte it was given. Any byte a module can
// hold is therefore a character, and a text read and written again is the
// same bytes.
//
// The module ends a text at its first zero byte. What follows that zero is
// not part of the text: a read leaves it out and a write pads the field with
// zeros again, as the module's own texts are padded (this also clears what
// an older, longer text may have left behind, a secret included).
class ModuleText
{
public:
    // The bytes of a text half of the MQTT blocks.
    static constexpr int kLongestText = 120;

    // The text held by size bytes: up to the first zero byte, one character a byte.
    static QString fromBytes(const char *bytes, int size);
    static QString fromBytes(const QByteArray &bytes) { return fromBytes(bytes.constData(), bytes.size()); }

    // The position of the first character the module cannot keep as written
    // (one above U+00FF, or a zero that would end the text early), -1 when
    // every character can be kept.
    static int firstUnkeptCharacter(const QString &text);
};
