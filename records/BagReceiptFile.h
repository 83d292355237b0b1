#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace plat {
class DataSet;
}

// The fields of a bag receipt (a row of TbBagRcv) that its receipt file records.
struct BagReceiptFileRecord {
    QString pickupDate; // Pickup_date, "yyyy/mm/dd"
    QString routeName;  // Route_name
    QString receiveNum; // Receive_num as decimal text
    QString pickerName; // Picker_name
};

// Folder of one day under the data folder: day "_" month "_" four-digit year without leading zeros
// (5 January 2024 gives "5_1_2024").
QString bagDayFolderName(const QDate& day);

// Name of a receipt file: "R_" route "_" bag count "_" time ".txt", the time as stored in PICK_Time ("HH-MM-SS").
QString bagReceiptFileName(const QString& route, const QString& bags, const QString& time);

// True when the text can stand as a file name on the counting-room machines: none of \ / : * ? " < > |, and
// printable characters only (no control or format character, nothing beyond the first 65,536 characters). A route
// holding another gives no receipt file.
bool isValidBagFileName(const QString& name);

// The characters of a text taken from data that a file name may show: the others (control and format characters,
// those beyond the first 65,536) left out.
QString printableFileNamePart(const QString& text);

// The warning for a route typed for a new receipt whose file cannot be named, in Thai and English.
QString badRouteNameMessage(const QString& route);

// Full path of a receipt file in the day folder of `day` under the data folder.
QString bagReceiptFilePath(const QString& dataFolder, const QDate& day, const QString& route, const QString& bags,
                           const QString& time);

// The one record of a receipt file with its CR LF: ":" Pickup_date "|" time written "HH:MM:SS" "|" Route_name "|"
// Receive_num "|" Picker_name "|@".
QString bagReceiptFileLine(const BagReceiptFileRecord& receipt, const QTime& written);

// Writes the receipt file named by route, bags and time into the day folder of `now` under dataFolder, in code
// page 874, replacing a file of that name. The day folder is created when missing (one level: the data folder
// must exist). Raises plat::EInOutError when the file cannot be written.
void writeBagReceiptFile(const QString& dataFolder, const QDateTime& now, const QString& route, const QString& bags,
                         const QString& time, const BagReceiptFileRecord& receipt);

// Deletes the receipt file named by route, bags and time from the day folder of `day`; true when one was there.
bool deleteBagReceiptFile(const QString& dataFolder, const QDate& day, const QString& route, const QString& bags,
                          const QString& time);

// The receipt fields of the dataset's current row.
BagReceiptFileRecord bagReceiptOf(plat::DataSet* bagReceipts);

// Writes the receipt file of a receipt whose fields the caller holds, into today's day folder of the installation's
// data folder. Needs no bag receipt window.
void Bag_Rcv(const QString& route, const QString& bags, const QString& time, const BagReceiptFileRecord& receipt);

// The bag receipt slip for the external printer, every line ended by CR LF, the paper fed on at the end.
// bagAmount is printed as typed.
QString bagReceiptSlipText(const QDate& receiveDate, const QDate& pickupDate, const QString& route,
                           const QString& bagAmount);
