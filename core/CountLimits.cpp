/*
 * Works out a booth count's values from its pieces and each kind's face value, in 64 bits. It
 * checks counts and booth IDs against the limits, and parses count texts. countsRefusal checks
 * each kind's range first, then the note value, then the total against the largest 32-bit value.
 * Each refusal gives a Thai message with the "not stored" tail. countFromText stops at
 * kMaxCountText while it reads digits, so its arithmetic cannot overflow.
 */
#include "core/CountLimits.h"

#include "core/TextFormat.h"
#include "platform/Errors.h"

#include <limits>

namespace ovex {

namespace {

// The largest value a stored 32-bit field holds, 2147483647.
constexpr qint64 kLargestStored = std::numeric_limits<qint32>::max();

QString grouped(qint64 value) {
    return FillComma(QString::number(value));
}

QString notStored() {
    return QStringLiteral("\r\nไม่ได้บันทึกข้อมูล");
}

} // namespace

qint64 BoothCounts::coinValue() const {
    qint64 sum = 0;
    // Relies on kCoin1 to kCoin10 being adjacent in CountKind.
    for (int i = kCoin1; i <= kCoin10; ++i)
        sum += value(i);
    return sum;
}

qint64 BoothCounts::noteValue() const {
    qint64 sum = 0;
    for (int i = kBN20; i <= kBN1000; ++i)
        sum += value(i);
    return sum;
}

// Tests pieces, not value.
bool BoothCounts::hasNotes() const {
    for (int i = kBN20; i <= kBN1000; ++i)
        if (n[i] != 0)
            return true;
    return false;
}

// Kinds may come out negative when `other` holds more pieces.
BoothCounts BoothCounts::minus(const BoothCounts& other) const {
    BoothCounts d;
    for (int i = 0; i < kCountKinds; ++i)
        d.n[i] = n[i] - other.n[i];
    return d;
}

bool BoothCounts::operator==(const BoothCounts& other) const {
    for (int i = 0; i < kCountKinds; ++i)
        if (n[i] != other.n[i])
            return false;
    return true;
}

QString countsRefusal(const BoothCounts& counts) {
    for (int i = 0; i < kCountKinds; ++i) {
        // The first kind out of range, in CountKind order, is the one named.
        if (counts.n[i] >= 0 && counts.n[i] <= kMaxPiecesPerKind)
            continue;
        // Kinds before kBN20 are coins.
        const QString kind = i < kBN20 ? QStringLiteral("เหรียญ") : QStringLiteral("ธนบัตร");
        return QStringLiteral("จำนวน%1 %2 บาท ไม่ถูกต้อง: %3\r\nต้องอยู่ระหว่าง 0 ถึง %4")
                   .arg(kind)
                   .arg(kFaceValue[i])
                   .arg(grouped(counts.n[i]), grouped(kMaxPiecesPerKind)) +
               notStored();
    }
    // With every count in range no sum can leave 64 bits; the coin value always fits 32.
    const qint64 notes = counts.noteValue();
    // Needed even with every kind in range: 9999999 thousand-baht notes make 9,999,999,000, above
    // 2147483647. The coins reach at most 9999999 × 18 = 179,999,982.
    if (notes > kLargestStored)
        return QStringLiteral("ยอดธนบัตร %1 บาท เกินกว่าที่ระบบบันทึกได้ (สูงสุด %2 บาท)")
                   .arg(grouped(notes), grouped(kLargestStored)) +
               notStored();
    const qint64 total = counts.coinValue() + notes;
    // The total can exceed the limit even when the notes alone fit, for example 2,100,000,000 in
    // notes plus 100,000,000 in coins.
    if (total > kLargestStored)
        return QStringLiteral("ยอดเงินรวม %1 บาท เกินกว่าที่ระบบบันทึกได้ (สูงสุด %2 บาท)")
                   .arg(grouped(total), grouped(kLargestStored)) +
               notStored();
    return QString();
}

QString boothIdRefusal(const QString& boothId) {
    // The length is counted in UTF-16 code units.
    if (boothId.size() <= kMaxBoothIdLength)
        return QString();
    return QStringLiteral("หมายเลขตู้ยาวเกิน %1 ตัวอักษร โปรดตรวจสอบ").arg(kMaxBoothIdLength);
}

qint64 countFromText(const QString& text) {
    qsizetype i = 0;
    const qsizetype size = text.size();
    // Only spaces before the sign are skipped. A blank after the sign, a trailing blank, an empty
    // text or a lone sign all raise.
    while (i < size && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < size && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    if (i >= size)
        throw plat::EConvertError(plat::invalidIntegerMessage(text));
    qint64 value = 0;
    for (; i < size; ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw plat::EConvertError(plat::invalidIntegerMessage(text));
        value = value * 10 + (c.unicode() - '0');
        // The value is at most kMaxCountText before each step, so value × 10 + 9 stays near 10^16.
        // "0001234" reads as 1234, and "-5" as -5; the range is left to countsRefusal.
        if (value > kMaxCountText)
            throw plat::EConvertError(plat::invalidIntegerMessage(text));
    }
    return negative ? -value : value;
}

BoothCounts countsFromTexts(const QStringList& texts) {
    BoothCounts counts;
    // Texts beyond the ninth are ignored, and kinds without a text stay 0.
    for (int i = 0; i < kCountKinds && i < texts.size(); ++i)
        counts.n[i] = countFromText(texts.at(i));
    return counts;
}

} // namespace ovex
