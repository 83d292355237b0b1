#pragma once

#include <QByteArray>

class QIODevice;

namespace plat {

// The Thai letter that a presentation form of the Thai fonts draws (a tone mark lowered or moved left, a vowel
// moved left, a letter without its tail: code points U+F700 to U+F71A, U+F71E and U+F71F), or 0 for any other
// code point.
char16_t thaiLetterOfPresentationForm(char16_t codePoint);

// Writes a PDF from the PDF writer to out with text maps (ToUnicode) that give the Thai letter in place of every
// presentation form, so that its text searches and copies as the Thai the page shows. The shaper draws Thai marks
// with the fonts' presentation forms, and the writer names each drawn glyph by a code point the font maps to it,
// which for those forms is a private-use one. Only the maps and the positions that follow them change: the rest is
// written as it is, without a copy. A PDF not laid out as the writer makes it is written as it is. False when out
// fails.
bool writeWithThaiTextMaps(const QByteArray& pdf, QIODevice* out);

} // namespace plat
