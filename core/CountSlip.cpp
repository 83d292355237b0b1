#include "core/CountSlip.h"

namespace {

// The slip is built in one string: the fixed texts are Latin-1 literals and the numbers are written without
// temporaries. A count is printed on every booth, so this runs once per count.

void appendText(QString& t, const char* text) {
    t.append(QLatin1String(text));
}

// n blanks; none for n of zero or less.
void appendSp(QString& t, qsizetype n) {
    if (n > 0)
        t.resize(t.size() + n, QLatin1Char(' '));
}

void appendCrLf(QString& t) {
    t.append(QLatin1String("\r\n", 2));
}

void appendRule(QString& t) {
    t.resize(t.size() + 35, QLatin1Char('-'));
    appendCrLf(t);
}

// x in decimal with a leading minus sign when negative, as QString::number writes it; ends at end, returns the start.
char* decimal(qint64 x, char* end) {
    // The magnitude as unsigned: the most negative value has no positive counterpart.
    quint64 m = x < 0 ? quint64(0) - quint64(x) : quint64(x);
    char* p = end;
    do {
        *--p = char('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (x < 0)
        *--p = '-';
    return p;
}

// x as a quantity, right-aligned so that it ends at column `width` (a longer one is written whole).
void appendQuantity(QString& t, qint64 x, int width) {
    char buf[24];
    const char* const end = buf + sizeof buf;
    const char* const p = decimal(x, buf + sizeof buf);
    appendSp(t, width - (end - p));
    t.append(QLatin1String(p, end - p));
}

// x as money ("1234.00"), right-aligned so that it ends at column `width`.
void appendValue(QString& t, qint64 x, int width) {
    char buf[24];
    char* const end = buf + sizeof buf;
    end[-3] = '.';
    end[-2] = '0';
    end[-1] = '0';
    const char* const p = decimal(x, end - 3);
    appendSp(t, width - (end - p));
    t.append(QLatin1String(p, end - p));
}

// n (0..99) as two digits.
void appendTwoDigits(QString& t, int n) {
    const char digits[2] = {char('0' + n / 10), char('0' + n % 10)};
    t.append(QLatin1String(digits, 2));
}

// The date as dd-MM-yy, the time as HH-mm-ss (ASCII digits, as QDate/QTime::toString give them).
void appendDate(QString& t, const QDate& date) {
    int year = 0, month = 0, day = 0;
    if (!date.isValid() || (date.getDate(&year, &month, &day), year <= 0)) {
        t.append(date.toString(QStringLiteral("dd-MM-yy")));
        return;
    }
    appendTwoDigits(t, day);
    t.append(QLatin1Char('-'));
    appendTwoDigits(t, month);
    t.append(QLatin1Char('-'));
    appendTwoDigits(t, year % 100);
}

void appendTime(QString& t, const QTime& time) {
    if (!time.isValid())
        return; // an invalid time prints as nothing
    appendTwoDigits(t, time.hour());
    t.append(QLatin1Char('-'));
    appendTwoDigits(t, time.minute());
    t.append(QLatin1Char('-'));
    appendTwoDigits(t, time.second());
}

// One coin or note row: 7-character face value, quantity right-aligned in 8 columns, value in 15.
void appendPieceRow(QString& t, const char* face, const ovex::BoothCounts& counts, int kind) {
    appendText(t, face);
    appendQuantity(t, counts.n[kind], 8);
    appendValue(t, counts.value(kind), 15);
    appendCrLf(t);
}

// A labelled value line, its value put through slipField in place.
void appendFieldLine(QString& t, const char* label, const QString& value) {
    appendText(t, label);
    appendSp(t, 5);
    const qsizetype from = t.size();
    t.append(value);
    QChar* const data = t.data();
    for (qsizetype i = from; i < t.size(); ++i)
        if (data[i].unicode() < 0x20 || data[i].unicode() == 0x7f)
            data[i] = QLatin1Char(' ');
    appendCrLf(t);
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
    const ovex::BoothCounts& c = s.counts;
    const qint64 coins = c.coinValue();
    const qint64 notes = c.noteValue();
    const qint64 total = coins + notes;

    QString t;
    t.reserve(1024 + s.operatorId.size() + s.routeName.size() + s.boothId.size() + s.boothTypeName.size());
    appendSp(t, 15);
    appendText(t, "MEMORY");
    appendCrLf(t);
    appendText(t, "Date");
    appendSp(t, 3);
    appendDate(t, s.date);
    appendSp(t, 8);
    appendText(t, "Time");
    appendSp(t, 2);
    appendTime(t, s.time);
    appendCrLf(t);
    appendFieldLine(t, "OperatorID:       ", s.operatorId);
    appendFieldLine(t, "Route Name:       ", s.routeName);
    appendFieldLine(t, "Booth ID  :       ", s.boothId);
    appendFieldLine(t, "Booth Type:       ", s.boothTypeName);
    appendCrLf(t);
    appendText(t, " Coin     Quantity     Value");
    appendCrLf(t);
    appendPieceRow(t, "   1.00", c, ovex::kCoin1);
    appendPieceRow(t, "   2.00", c, ovex::kCoin2);
    appendPieceRow(t, "   5.00", c, ovex::kCoin5);
    appendPieceRow(t, "  10.00", c, ovex::kCoin10);
    appendText(t, "Total value of coins");
    appendValue(t, coins, 10);
    appendCrLf(t);

    if (c.hasNotes()) {
        appendRule(t);
        appendText(t, "Banknote  Quantity     Value");
        appendCrLf(t);
        appendPieceRow(t, "  20.00", c, ovex::kBN20);
        appendPieceRow(t, "  50.00", c, ovex::kBN50);
        appendPieceRow(t, " 100.00", c, ovex::kBN100);
        appendPieceRow(t, " 500.00", c, ovex::kBN500);
        appendPieceRow(t, "1000.00", c, ovex::kBN1000);
        appendText(t, "Total value of Note");
        appendValue(t, notes, 11);
        appendCrLf(t);
    }

    appendRule(t);
    appendText(t, "Total             ");
    appendValue(t, total, 11);
    appendCrLf(t);
    appendRule(t);
    for (int i = 0; i < 6; ++i)
        appendCrLf(t);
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
