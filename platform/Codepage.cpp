#include "platform/Codepage.h"

#include <QHash>

#include <array>
#include <cerrno>
#include <iconv.h>

namespace plat {

namespace {

constexpr char16_t kUndefined = 0xFFFD;

// The code page as two tables, built once from glibc's "CP874" converter (the Windows table with the
// euro sign, ellipsis, quotes and dashes in 0x80..0x9F). "TIS-620" lacks those extras, and Qt's own
// codec name "CP874" maps another table, so neither is used.
struct Cp874Tables {
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, char> fromUnicode;

    Cp874Tables() {
        for (int b = 0; b < 0x80; ++b)
            toUnicode[b] = char16_t(b);
        iconv_t cd = iconv_open("UTF-16LE", "CP874");
        for (int b = 0x80; b < 0x100; ++b) {
            toUnicode[b] = kUndefined;
            if (cd == iconv_t(-1))
                continue;
            char in = char(b);
            unsigned char out[4] = {};
            char* inPtr = &in;
            size_t inLeft = 1;
            char* outPtr = reinterpret_cast<char*>(out);
            size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0 && sizeof out - outLeft == 2)
                toUnicode[b] = char16_t(out[0] | (out[1] << 8));
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
        for (int b = 0x80; b < 0x100; ++b)
            if (toUnicode[b] != kUndefined)
                fromUnicode.insert(toUnicode[b], char(b));
    }
};

const Cp874Tables& tables() {
    static const Cp874Tables t;
    return t;
}

} // namespace

QByteArray toCp874(const QString& text) {
    const Cp874Tables& t = tables();
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        // A character outside the basic plane is one "?", not two.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i;
        const auto it = t.fromUnicode.constFind(c);
        out.append(it != t.fromUnicode.constEnd() ? it.value() : '?');
    }
    return out;
}

QString fromCp874(const QByteArray& bytes) {
    const Cp874Tables& t = tables();
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes)
        out.append(QChar(t.toUnicode[static_cast<unsigned char>(b)]));
    return out;
}

} // namespace plat
