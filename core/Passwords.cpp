/*
 * Protects and checks passwords with libsodium's crypto_pwhash string hashes, prefixed by
 * kPasswordMarker so that protected values can be told apart from plain stored ones.
 * protectPassword gives an empty string when libsodium cannot start or hashing fails.
 * verifyPassword compares a plain stored value with the typed one in constant time, and otherwise
 * lets libsodium verify the hash after the marker.
 */
#include "core/Passwords.h"

#include <QByteArray>

#include <sodium.h>

namespace ovex {

const QString kPasswordMarker = QStringLiteral("$ovex1");

namespace {

bool sodiumReady() {
    // sodium_init() is safe to call more than once; the static makes it run once per process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

bool passwordLongEnough(const QString& plain) {
    return plain.size() >= kMinPasswordLength;
}

QString passwordTooShortMessage() {
    return QStringLiteral("รหัสผ่านต้องมีอย่างน้อย %1 ตัวอักษร\r\nA password must have at least %1 characters.")
        .arg(kMinPasswordLength);
}

QString protectPassword(const QString& plain) {
    if (!sodiumReady())
        return QString();
    const QByteArray bytes = plain.toUtf8();
    // crypto_pwhash_STRBYTES holds the whole hash string with its terminating NUL, so fromLatin1
    // can read it as a C string.
    char out[crypto_pwhash_STRBYTES];
    // Interactive limits: a sign-in must not keep the counting room waiting.
    const int rc = crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    if (rc != 0)
        return QString();
    const QString result = kPasswordMarker + QString::fromLatin1(out);
    // The hash copy is zeroed once it has been copied into the result.
    sodium_memzero(out, sizeof out);
    return result;
}

bool isProtected(const QString& stored) {
    // The hash string libsodium writes begins with "$", so a protected value reads as the marker,
    // then "$", then the rest of the hash.
    return stored.startsWith(kPasswordMarker + QLatin1Char('$'));
}

bool verifyPassword(const QString& stored, const QString& typed) {
    if (!isProtected(stored)) {
        const QByteArray a = stored.toUtf8();
        const QByteArray b = typed.toUtf8();
        // sodium_memcmp compares a fixed number of bytes, so values of different lengths are
        // refused before it runs.
        if (a.size() != b.size())
            return false;
        return a.isEmpty() || sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
    }
    if (!sodiumReady())
        return false;
    const QByteArray hash = stored.mid(kPasswordMarker.size()).toLatin1();
    // A hash that cannot fit with its NUL in crypto_pwhash_STRBYTES is refused without being
    // verified.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray bytes = typed.toUtf8();
    // hash is NUL-terminated by QByteArray.
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

} // namespace ovex
