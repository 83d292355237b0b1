#pragma once

#include <QString>

namespace ovex {

// Passwords of the user table are kept as a salted one-way hash in one marked text: the marker
// kPasswordMarker followed by the hash function's own string (algorithm, parameters, salt, hash).
// Rows written before this form hold the password in clear; they are still accepted.
extern const QString kPasswordMarker;

// The protected form of a password; a fresh random salt every time, so equal passwords give different
// texts. Empty only when the hashing library cannot run (no memory).
QString protectPassword(const QString& plain);

// The fewest characters a new or changed password may have.
inline constexpr int kMinPasswordLength = 8;

// True when a password may be set: at least kMinPasswordLength characters as typed (blanks count).
bool passwordLongEnough(const QString& plain);

// The refusal of a password too short, in Thai and in English.
QString passwordTooShortMessage();

// True when the stored text is in the protected form.
bool isProtected(const QString& stored);

// A protected value verifies when the typed password hashes to it; any other value verifies only when it
// equals the typed password exactly (letter case included).
bool verifyPassword(const QString& stored, const QString& typed);

} // namespace ovex
