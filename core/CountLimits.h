#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace ovex {

// Limits of what a booth's count can be. No real bag holds ten million pieces of one kind, and at that limit the
// coin value always fits the stored 32-bit fields; the note value and the total are checked on their own.
inline constexpr qint64 kMaxPiecesPerKind = 9999999;
// No real booth ID comes near this length; a longer one is a slip of the keypad or of the hand.
inline constexpr int kMaxBoothIdLength = 32;

// The nine kinds of a booth's count, in the order every count row, slip, file line and summary lists them.
enum CountKind { kCoin1, kCoin2, kCoin5, kCoin10, kBN20, kBN50, kBN100, kBN500, kBN1000, kCountKinds };
// Face value in baht of each kind.
inline constexpr int kFaceValue[kCountKinds] = {1, 2, 5, 10, 20, 50, 100, 500, 1000};
// Field name of each kind in a count row (count table, archive tables).
inline constexpr const char* kCountField[kCountKinds] = {"Coin1", "Coin2", "Coin5", "Coin10", "BN20",
                                                         "BN50",  "BN100", "BN500", "BN1000"};

// The count of one booth as it travels from its entry (counting machine and keypad, hand entry, correction, money
// receipt, archive addition and correction) to the count row, the slip, the room stock and the summary: pieces
// of each kind, every value worked out here in 64 bits. Counts within the limits (countsRefusal) have values
// that fit the stored 32-bit fields; any counts whose pieces stay below kMaxCountText have sums that fit 64 bits.
struct BoothCounts {
    qint64 n[kCountKinds] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

    qint64 value(int kind) const { return n[kind] * kFaceValue[kind]; }
    qint64 coinValue() const;
    qint64 noteValue() const;
    qint64 total() const { return coinValue() + noteValue(); }
    bool hasNotes() const;
    // Kind by kind, these counts less `other` (what a correction moves).
    BoothCounts minus(const BoothCounts& other) const;
    bool operator==(const BoothCounts& other) const;
    bool operator!=(const BoothCounts& other) const { return !(*this == other); }
};

// Why the counts cannot be stored, or empty when they can: a count outside 0 to kMaxPiecesPerKind (the first one,
// in the order above, named in the message), or a note value or total that does not fit a 32-bit field. Every
// entry of a count refuses with this message; every sum is computed in 64 bits.
QString countsRefusal(const BoothCounts& counts);

// Why a booth ID cannot be looked up (longer than kMaxBoothIdLength characters), or empty.
QString boothIdRefusal(const QString& boothId);

// Counts of more pieces than this are no numbers a count text can hold.
inline constexpr qint64 kMaxCountText = 999999999999999; // 15 digits

// A count as typed or stored: blanks, a sign, digits. A text that is no whole number, or one of more than
// kMaxCountText pieces, raises plat::EConvertError with the class library's message ("'x' is not a valid integer
// value"). A count beyond 32 bits is read as it stands, so that the limits refuse it by their own message.
qint64 countFromText(const QString& text);

// The nine counts from their texts, in the order of the kinds (missing texts count none); raises like
// countFromText.
BoothCounts countsFromTexts(const QStringList& texts);

} // namespace ovex
