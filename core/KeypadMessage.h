#pragma once

#include <QString>
#include <QStringList>

// Messages of the serial keypad: "ID:<booth>|" [ "TYPE:<c>|" ] "BN20:<n>|BN50:<n>|BN100:<n>|BN500:<n>|BN1000:<n>|".
// A message has no start or end character: it is whatever arrived from its first byte until the parse that
// runs 500 ms later.
namespace keypad {

inline constexpr int kGatherMs = 500;
// The single character sent back when a booth or a count is refused.
inline const QString kReject = QStringLiteral("E");
// What waits of the keypad while a count runs: at most this many messages of at most this many characters (a
// real message has about sixty). A message that grows longer, and any message more, is dropped and told.
inline constexpr int kMaxHeldMessages = 16;
inline constexpr int kMaxHeldMessageLength = 1024;

// Names of the five count fields, in the order they must come; the parser skips their length and never
// compares them.
QStringList countFieldNames();

// Takes the booth ID off the front of the rest of a message: every character before the first "|"; the ID and
// that "|" leave the message. Without a "|" the whole rest is the ID.
QString takeIdField(QString& message);

// Takes one count field off the front: skips the length of fieldName plus its ":", then every character before
// the next "|" (or the whole rest) is the count text; it and the "|" leave the message.
QString takeCountField(QString& message, const QString& fieldName);

// Drops the optional type field: "TYPE:" where it first occurs, then the type code and its "|".
void dropTypeField(QString& message);

// The fields of one gathered message, not yet converted.
struct KeypadFields {
    bool hasId = false; // the message holds "ID:"
    QString boothId;
    QStringList countTexts; // five texts, BN20 to BN1000 (none when there is no ID or nothing follows it)
};

KeypadFields splitMessage(const QString& message);

// The parse as the data module runs it: booth ID and note counts, each read whole as every count entry reads it
// (the count limits are the count's to check). Conversion stops at the first count text that is no whole number:
// the counts before it keep their values, the later ones stay 0.
struct KeypadParse {
    bool hasId = false;
    QString boothId;
    qint64 counts[5] = {0, 0, 0, 0, 0};
    int failedField = -1; // index of the count that failed to convert, -1 when all converted
    QString error;        // the conversion error's text
};

KeypadParse parseMessage(const QString& message);

} // namespace keypad
