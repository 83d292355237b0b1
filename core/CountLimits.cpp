#include "core/CountLimits.h"

#include "core/TextFormat.h"

#include <limits>

namespace ovex {

namespace {

const int kFace[9] = {1, 2, 5, 10, 20, 50, 100, 500, 1000};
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
    for (int i = 0; i < 4; ++i)
        sum += kFace[i] * n[i];
    return sum;
}

qint64 BoothCounts::noteValue() const {
    qint64 sum = 0;
    for (int i = 4; i < 9; ++i)
        sum += kFace[i] * n[i];
    return sum;
}

QString countsRefusal(const BoothCounts& counts) {
    for (int i = 0; i < 9; ++i) {
        if (counts.n[i] >= 0 && counts.n[i] <= kMaxPiecesPerKind)
            continue;
        const QString kind = i < 4 ? QStringLiteral("เหรียญ") : QStringLiteral("ธนบัตร");
        return QStringLiteral("จำนวน%1 %2 บาท ไม่ถูกต้อง: %3\r\nต้องอยู่ระหว่าง 0 ถึง %4")
                   .arg(kind)
                   .arg(kFace[i])
                   .arg(grouped(counts.n[i]), grouped(kMaxPiecesPerKind)) +
               notStored();
    }
    // With every count in range no sum can leave 64 bits; the coin value always fits 32.
    const qint64 notes = counts.noteValue();
    if (notes > kLargestStored)
        return QStringLiteral("ยอดธนบัตร %1 บาท เกินกว่าที่ระบบบันทึกได้ (สูงสุด %2 บาท)")
                   .arg(grouped(notes), grouped(kLargestStored)) +
               notStored();
    const qint64 total = counts.coinValue() + notes;
    if (total > kLargestStored)
        return QStringLiteral("ยอดเงินรวม %1 บาท เกินกว่าที่ระบบบันทึกได้ (สูงสุด %2 บาท)")
                   .arg(grouped(total), grouped(kLargestStored)) +
               notStored();
    return QString();
}

QString boothIdRefusal(const QString& boothId) {
    if (boothId.size() <= kMaxBoothIdLength)
        return QString();
    return QStringLiteral("หมายเลขตู้ยาวเกิน %1 ตัวอักษร โปรดตรวจสอบ").arg(kMaxBoothIdLength);
}

} // namespace ovex
