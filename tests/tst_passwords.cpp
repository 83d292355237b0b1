/*
 * Checks the password helpers with data-driven Qt tests. protectPassword turns a password into a
 * stored text, and verifyPassword compares what was typed with either a protected or a plain
 * stored text. isProtected tells the two kinds apart, and passwordLongEnough with
 * passwordTooShortMessage gate new passwords. Protected texts are made inside the data functions,
 * so all rows of one run share the same stored texts.
 */
#include "core/Passwords.h"

#include <QObject>
#include <QString>
#include <QTest>

using namespace ovex;

class TestPasswords : public QObject {
    Q_OBJECT

private slots:
    void verify_data();
    void verify();
    void samePasswordGivesDifferentTexts();
    void isProtected_data();
    void isProtected();
    void longEnough_data();
    void longEnough();
};

void TestPasswords::verify_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");

    // Both stored texts are made once here and reused by their rows, so right and wrong guesses
    // are checked against the same protected text.
    const QString hashed = protectPassword(QStringLiteral("Secret1"));
    const QString thai = protectPassword(QStringLiteral("รหัสผ่าน9"));
    QTest::newRow("protected, right password") << hashed << QStringLiteral("Secret1") << true;
    QTest::newRow("protected, wrong password") << hashed << QStringLiteral("Secret2") << false;
    QTest::newRow("protected, other letter case") << hashed << QStringLiteral("secret1") << false;
    QTest::newRow("protected, empty typed") << hashed << QString() << false;
    QTest::newRow("protected, trailing blank") << hashed << QStringLiteral("Secret1 ") << false;
    // Whoever reads the stored text must not be able to sign in with it.
    QTest::newRow("protected, stored text typed") << hashed << hashed << false;
    QTest::newRow("protected Thai, right") << thai << QStringLiteral("รหัสผ่าน9") << true;
    QTest::newRow("protected Thai, wrong") << thai << QStringLiteral("รหัสผ่าน") << false;
    // From here on the stored text is the password as typed, with no marker; verifyPassword must
    // still accept only an exact, case-sensitive match of the whole text.
    QTest::newRow("clear, equal") << QStringLiteral("Secret1") << QStringLiteral("Secret1") << true;
    QTest::newRow("clear, wrong") << QStringLiteral("Secret1") << QStringLiteral("Secret2") << false;
    QTest::newRow("clear, case differs") << QStringLiteral("Secret1") << QStringLiteral("SECRET1") << false;
    QTest::newRow("clear, prefix only") << QStringLiteral("Secret1") << QStringLiteral("Secret") << false;
    QTest::newRow("clear, longer") << QStringLiteral("Secret1") << QStringLiteral("Secret12") << false;
    QTest::newRow("clear Thai, equal") << QStringLiteral("ทดสอบ") << QStringLiteral("ทดสอบ") << true;
    QTest::newRow("clear, empty typed") << QStringLiteral("Secret1") << QString() << false;
}

// Runs once per row of verify_data, fetching each column by the name given there.
void TestPasswords::verify() {
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QCOMPARE(verifyPassword(stored, typed), accepted);
}

// Protecting the same password twice gives two different texts, neither of which contains the
// password, yet each still verifies. A match therefore cannot come from comparing the stored texts
// with each other.
void TestPasswords::samePasswordGivesDifferentTexts() {
    const QString a = protectPassword(QStringLiteral("same"));
    const QString b = protectPassword(QStringLiteral("same"));
    QVERIFY(ovex::isProtected(a));
    QVERIFY(ovex::isProtected(b));
    QVERIFY(a != b);
    QVERIFY(!a.contains(QStringLiteral("same")));
    QVERIFY(verifyPassword(a, QStringLiteral("same")));
    QVERIFY(verifyPassword(b, QStringLiteral("same")));
}

void TestPasswords::isProtected_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("result");
    QTest::newRow("protected") << protectPassword(QStringLiteral("x")) << true;
    QTest::newRow("clear") << QStringLiteral("secret") << false;
    QTest::newRow("empty") << QString() << false;
    // A stored text that is only the marker does not count as protected, so isProtected needs more
    // than the marker.
    QTest::newRow("marker alone") << kPasswordMarker << false;
}

void TestPasswords::isProtected() {
    QFETCH(QString, stored);
    QFETCH(bool, result);
    QCOMPARE(ovex::isProtected(stored), result);
}

// A new or changed password needs 8 characters as typed; blanks and Thai characters count like any other.
void TestPasswords::longEnough_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("x") << QStringLiteral("x") << false;
    QTest::newRow("single blank") << QStringLiteral(" ") << false;
    QTest::newRow("seven characters") << QStringLiteral("1234567") << false;
    QTest::newRow("eight characters") << QStringLiteral("12345678") << true;
    QTest::newRow("eight Thai characters") << QStringLiteral("รหัสผ่าน") << true;
    QTest::newRow("long passphrase") << QStringLiteral("correct horse battery staple") << true;
}

void TestPasswords::longEnough() {
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    // The message is checked on every row and must always be the same two-language text, Thai then
    // English, joined by CR LF.
    QCOMPARE(passwordLongEnough(password), accepted);
    QCOMPARE(passwordTooShortMessage(),
             QStringLiteral("รหัสผ่านต้องมีอย่างน้อย 8 ตัวอักษร\r\nA password must have at least 8 characters."));
}

QTEST_MAIN(TestPasswords)
#include "tst_passwords.moc"
