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
    static constexpr char16_t kThaiBlock = 0x0E00;
    std::array<char16_t, 256> toUnicode{};
    // The Thai block U+0E00..U+0E7F, where nearly every character of a Thai text lies, by direct index
    // (0: not in the code page); the few other characters the code page holds are looked up by hash.
    std::array<unsigned char, 0x80> fromThai{};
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
            if (toUnicode[b] != kUndefined) {
                const char16_t u = toUnicode[b];
                if (u >= kThaiBlock && u < kThaiBlock + fromThai.size())
                    fromThai[u - kThaiBlock] = static_cast<unsigned char>(b);
                else
                    fromUnicode.insert(u, char(b));
            }
    }
};

const Cp874Tables& tables() {
    static const Cp874Tables t;
    return t;
}

} // namespace

QByteArray toCp874(const QString& text) {
    const Cp874Tables& t = tables();
    // At most one byte per character: written in place, cut to length at the end.
    const qsizetype n = text.size();
    const QChar* in = text.constData();
    QByteArray out(n, Qt::Uninitialized);
    char* const begin = out.data();
    char* p = begin;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i].unicode();
        if (c < 0x80) {
            *p++ = char(c);
            continue;
        }
        if (c >= Cp874Tables::kThaiBlock && c < Cp874Tables::kThaiBlock + t.fromThai.size()) {
            const unsigned char b = t.fromThai[c - Cp874Tables::kThaiBlock];
            *p++ = b != 0 ? char(b) : '?';
            continue;
        }
        // A character outside the basic plane is one "?", not two.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1].unicode()))
            ++i;
        const auto it = t.fromUnicode.constFind(c);
        *p++ = it != t.fromUnicode.constEnd() ? it.value() : '?';
    }
    out.truncate(p - begin);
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
