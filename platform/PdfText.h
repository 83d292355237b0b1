#pragma once

#include <QByteArray>

namespace plat {

// The Thai letter that a presentation form of the Thai fonts draws (a tone mark lowered or moved left, a vowel
// moved left, a letter without its tail: code points U+F700 to U+F71A, U+F71E and U+F71F), or 0 for any other
// code point.
char16_t thaiLetterOfPresentationForm(char16_t codePoint);

// A PDF from the PDF writer whose text maps (ToUnicode) give the Thai letter in place of every presentation form,
// so that its text searches and copies as the Thai the page shows. The shaper draws Thai marks with the fonts'
// presentation forms, and the writer names each drawn glyph by a code point the font maps to it, which for those
// forms is a private-use one. A PDF not laid out as the writer makes it is returned as it is.
QByteArray withThaiTextMaps(const QByteArray& pdf);

} // namespace plat
