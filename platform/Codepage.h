#pragma once

#include <QByteArray>
#include <QString>

namespace plat {

// Text in the Windows Thai code page 874, as the system's text files, slips and serial devices use it.
// A character the code page cannot hold becomes "?"; a byte the code page leaves undefined decodes
// to U+FFFD.
QByteArray toCp874(const QString& text);
QString fromCp874(const QByteArray& bytes);

} // namespace plat
