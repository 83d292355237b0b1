#pragma once

#include <QString>
#include <QtGlobal>

namespace ovex {

// Limits of what a booth's count can be. No real bag holds ten million pieces of one kind, and at that limit the
// coin value always fits the stored 32-bit fields; the note value and the total are checked on their own.
inline constexpr qint64 kMaxPiecesPerKind = 9999999;
// No real booth ID comes near this length; a longer one is a slip of the keypad or of the hand.
inline constexpr int kMaxBoothIdLength = 32;

// The nine counts of one booth, in pieces: 1, 2, 5, 10 baht coins, then 20, 50, 100, 500, 1000 baht notes.
struct BoothCounts {
    qint64 n[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    qint64 coinValue() const;
    qint64 noteValue() const;
};

// Why the counts cannot be stored, or empty when they can: a count outside 0 to kMaxPiecesPerKind (the first one,
// in the order above, named in the message), or a note value or total that does not fit a 32-bit field. Every
// sum is computed in 64 bits.
QString countsRefusal(const BoothCounts& counts);

// Why a booth ID cannot be looked up (longer than kMaxBoothIdLength characters), or empty.
QString boothIdRefusal(const QString& boothId);

} // namespace ovex
