#pragma once

#include "core/CountLimits.h"

#include <QDate>
#include <QString>
#include <QTime>

// What the count slip of one booth prints.
struct CountSlipValues {
    QString operatorId;
    QString routeName;
    QString boothId;
    QString boothTypeName;
    ovex::BoothCounts counts;
    QDate date; // printed as dd-mm-yy
    QTime time; // printed as hh-mm-ss, 00 to 23
};

// A value from the data (booth, route, location, names, comments) as a slip prints it: every character below
// 0x20 and DEL becomes a blank. The slip printer takes such characters as commands (ESC p opens the cash drawer,
// ESC @ resets the printer), and route details imported from spreadsheets can carry them. Every slip text that
// goes to the printer puts its values through here; the slip's own line ends and blanks are left as they are.
QString slipField(const QString& value);

// The exact slip text sent to the slip printer: CR LF line ends, the note block only when a note was counted,
// six empty lines at the end to feed the paper past the tear bar.
QString countSlipText(const CountSlipValues& values);

// Category of a booth type by its key words: "CAN", "CAN&PACK", "HOT&COOL", "CUP NOODDLE", "MILK", "SNACK";
// a later key word wins; a booth type without any key word is its own category.
QString boothTypeCategory(const QString& boothType);

// A test-frame count text of at most 8 characters left-padded with "0" to 9 characters.
QString fill_zero(const QString& text);

// The count part of one typed test count: fill_zero of a text of up to 8 characters; a longer text gives
// "00000000" and is itself replaced by "00000000", as the main window keeps it.
QString testFrameCountPart(QString& typed);

// The counting-machine frame that the test input sends for four typed coin counts (1, 2, 5 and 10 baht),
// from its STX to its ETX. Longer texts are replaced in place (see testFrameCountPart).
QString buildTestFrame(QString& c1, QString& c2, QString& c5, QString& c10);
