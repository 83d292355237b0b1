#pragma once

#include "core/Edition.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTime>

// One written count of the per-route count file of the day: the count row as appended (counts are pieces).
using RouteCountRecord = ovex::StoredCount;

// "C_" route ".txt".
QString routeCountFileName(const QString& route);

// The operator ID of the caption: its first three characters dropped, blanks and control characters trimmed.
QString routeCountOperatorId(const QString& operatorCaption);

// The line of one count with its CR LF:
// ":" count date "|" HH:MM:SS "|" receive date "|" service date "|" route "|" booth "|" operator
// "|C1:" n "|C2:" n "|C5:" n "|C10:" n "|BN20:" n "|BN50:" n "|BN100:" n "|BN500:" n "|BN1000:" n "|@".
QString routeCountLine(const RouteCountRecord& count, const QTime& written);
// The same line with the nine counts as the texts given, in that order, exactly as they stand (the count
// correction writes its edits as typed); the count fields of `count` are not used.
QString routeCountLine(const RouteCountRecord& count, const QStringList& countTexts, const QTime& written);

// Path of a route's count file in the day folder of `day` under the data folder.
QString routeCountFilePath(const QString& dataFolder, const QDate& day, const QString& route);

// Writes the line of `count` to its route's file in the day folder of `now` (code page 874). The day folder is
// created when missing (one level). `fresh` starts the file anew; otherwise the line is appended, the file
// being created when missing. Raises plat::EInOutError when the file cannot be written.
void writeRouteCountLine(const QString& dataFolder, const QDateTime& now, const RouteCountRecord& count, bool fresh);
// The same line fixed, not written: its file, its text and its place (the file's size now, or a fresh start).
ovex::CountFileLine fixRouteCountLine(const QString& dataFolder, const QDateTime& now, const RouteCountRecord& count,
                                      bool fresh);

// A route's count file of the day of `day`, opened for appending only: it must already exist (a count of the
// route was saved there that day). The day folder is created when missing (one level). Raises
// plat::EInOutError when the file cannot be opened.
class RouteCountAppender {
public:
    RouteCountAppender(const QString& dataFolder, const QDate& day, const QString& route);
    // Writes the line (code page 874) and closes the file; raises plat::EInOutError when it cannot be written.
    void write(const QString& line);

private:
    QFile m_file;
};
