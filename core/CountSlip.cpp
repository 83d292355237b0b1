#include "core/CountSlip.h"

#include "core/TextFormat.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kRule = QString(35, QLatin1Char('-'));

QString q(qint64 x) {
    return QString::number(x);
}
QString v(qint64 x) {
    return QString::number(x) + QStringLiteral(".00");
}

// One coin or note row: 7-character face value, quantity right-aligned in 8 columns, value in 15.
QString pieceRow(const QString& face, qint64 count, qint64 faceValue) {
    const QString quantity = q(count);
    const QString value = v(count * faceValue);
    return face + MakeSp(8 - quantity.length()) + quantity + MakeSp(15 - value.length()) + value + kCrLf;
}

} // namespace

QString slipField(const QString& value) {
    QString printable = value;
    for (QChar& c : printable)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return printable;
}

QString countSlipText(const CountSlipValues& s) {
    const qint64 coins = qint64(s.coin1) + 2 * qint64(s.coin2) + 5 * qint64(s.coin5) + 10 * qint64(s.coin10);
    const qint64 notes = 20 * qint64(s.bn20) + 50 * qint64(s.bn50) + 100 * qint64(s.bn100) + 500 * qint64(s.bn500) +
                         1000 * qint64(s.bn1000);
    const qint64 total = coins + notes;

    QString t;
    t += MakeSp(15) + QStringLiteral("MEMORY") + kCrLf;
    t += QStringLiteral("Date") + MakeSp(3) + s.date.toString(QStringLiteral("dd-MM-yy")) + MakeSp(8) +
         QStringLiteral("Time") + MakeSp(2) + s.time.toString(QStringLiteral("HH-mm-ss")) + kCrLf;
    t += QStringLiteral("OperatorID:       ") + MakeSp(5) + slipField(s.operatorId) + kCrLf;
    t += QStringLiteral("Route Name:       ") + MakeSp(5) + slipField(s.routeName) + kCrLf;
    t += QStringLiteral("Booth ID  :       ") + MakeSp(5) + slipField(s.boothId) + kCrLf;
    t += QStringLiteral("Booth Type:       ") + MakeSp(5) + slipField(s.boothTypeName) + kCrLf;
    t += kCrLf;
    t += QStringLiteral(" Coin") + MakeSp(5) + QStringLiteral("Quantity") + MakeSp(5) + QStringLiteral("Value") + kCrLf;
    t += pieceRow(QStringLiteral("   1.00"), s.coin1, 1);
    t += pieceRow(QStringLiteral("   2.00"), s.coin2, 2);
    t += pieceRow(QStringLiteral("   5.00"), s.coin5, 5);
    t += pieceRow(QStringLiteral("  10.00"), s.coin10, 10);
    t += QStringLiteral("Total value of coins") + MakeSp(10 - v(coins).length()) + v(coins) + kCrLf;

    if (s.bn20 != 0 || s.bn50 != 0 || s.bn100 != 0 || s.bn500 != 0 || s.bn1000 != 0) {
        t += kRule + kCrLf;
        t += QStringLiteral("Banknote") + MakeSp(2) + QStringLiteral("Quantity") + MakeSp(5) + QStringLiteral("Value") +
             kCrLf;
        t += pieceRow(QStringLiteral("  20.00"), s.bn20, 20);
        t += pieceRow(QStringLiteral("  50.00"), s.bn50, 50);
        t += pieceRow(QStringLiteral(" 100.00"), s.bn100, 100);
        t += pieceRow(QStringLiteral(" 500.00"), s.bn500, 500);
        t += pieceRow(QStringLiteral("1000.00"), s.bn1000, 1000);
        t += QStringLiteral("Total value of Note") + MakeSp(11 - v(notes).length()) + v(notes) + kCrLf;
    }

    t += kRule + kCrLf;
    t += QStringLiteral("Total             ") + MakeSp(11 - v(total).length()) + v(total) + kCrLf;
    t += kRule + kCrLf;
    for (int i = 0; i < 6; ++i)
        t += kCrLf;
    return t;
}

QString boothTypeCategory(const QString& boothType) {
    QString result;
    if (boothType.contains(QStringLiteral("CAN")))
        result = boothType.contains(QStringLiteral("PACK")) ? QStringLiteral("CAN&PACK") : QStringLiteral("CAN");
    if (boothType.contains(QStringLiteral("ร้อน")))
        result = QStringLiteral("HOT&COOL");
    if (boothType.contains(QStringLiteral("บะหมี่ถ้วย")))
        result = QStringLiteral("CUP NOODDLE");
    if (boothType.contains(QStringLiteral("นม")))
        result = QStringLiteral("MILK");
    if (boothType.contains(QStringLiteral("ของคบเคี้ยว")))
        result = QStringLiteral("SNACK");
    return result.isEmpty() ? boothType : result;
}

QString fill_zero(const QString& text) {
    return text.rightJustified(9, QLatin1Char('0'), false);
}

QString testFrameCountPart(QString& typed) {
    if (typed.length() <= 8)
        return fill_zero(typed);
    typed = QStringLiteral("00000000");
    return typed;
}

QString buildTestFrame(QString& c1, QString& c2, QString& c5, QString& c10) {
    const QString p1 = testFrameCountPart(c1);
    const QString p2 = testFrameCountPart(c2);
    const QString p5 = testFrameCountPart(c5);
    const QString p10 = testFrameCountPart(c10);
    QString frame;
    frame += QChar(0x02);
    frame += QStringLiteral("1");
    frame += QChar(0x18);
    frame += QStringLiteral("116000.2500000000.5000000001.");
    frame += p1;
    frame += QStringLiteral("02.") + p2;
    frame += QStringLiteral("05.") + p5;
    frame += QStringLiteral("10.") + p10;
    frame += QStringLiteral("00.0000000000.0000");
    frame += QStringLiteral("000000.000000000004201005041604");
    frame += QChar(0x03);
    return frame;
}
