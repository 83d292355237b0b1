#include "core/KeypadMessage.h"

#include "core/CountLimits.h"
#include "platform/Errors.h"

namespace keypad {

namespace {

const QString kIdMark = QStringLiteral("ID:");
const QString kTypeMark = QStringLiteral("TYPE:");
const QChar kBar = QLatin1Char('|');

// Text before the next "|" (or the whole rest); it and the "|" are removed from message.
QString takeUpToBar(QString& message) {
    const int bar = message.indexOf(kBar);
    if (bar < 0) {
        QString all = message;
        message.clear();
        return all;
    }
    QString field = message.left(bar);
    message.remove(0, bar + 1);
    return field;
}

} // namespace

QStringList countFieldNames() {
    return {QStringLiteral("BN20"), QStringLiteral("BN50"), QStringLiteral("BN100"), QStringLiteral("BN500"),
            QStringLiteral("BN1000")};
}

QString takeIdField(QString& message) {
    return takeUpToBar(message);
}

QString takeCountField(QString& message, const QString& fieldName) {
    message.remove(0, fieldName.size() + 1);
    return takeUpToBar(message);
}

void dropTypeField(QString& message) {
    const int at = message.indexOf(kTypeMark);
    if (at < 0)
        return;
    message.remove(at, kTypeMark.size());
    message.remove(0, 2);
}

KeypadFields splitMessage(const QString& message) {
    KeypadFields fields;
    if (!message.contains(kIdMark))
        return fields;
    fields.hasId = true;
    // The keypad always starts its message with "ID:"; the first three characters are dropped unseen.
    QString rest = message.mid(kIdMark.size());
    fields.boothId = takeIdField(rest);
    dropTypeField(rest);
    // A message with the booth ID alone has no count fields.
    if (rest.isEmpty())
        return fields;
    for (const QString& name : countFieldNames())
        fields.countTexts.append(takeCountField(rest, name));
    return fields;
}

KeypadParse parseMessage(const QString& message) {
    KeypadParse parse;
    const KeypadFields fields = splitMessage(message);
    parse.hasId = fields.hasId;
    parse.boothId = fields.boothId;
    for (int i = 0; i < fields.countTexts.size(); ++i) {
        try {
            parse.counts[i] = ovex::countFromText(fields.countTexts.at(i));
        } catch (const plat::EConvertError& e) {
            parse.failedField = i;
            parse.error = e.message();
            break;
        }
    }
    return parse;
}

} // namespace keypad
