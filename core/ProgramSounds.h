#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ovex {

// The room's own sounds, synthesised here: short tones as 16-bit mono PCM WAV files at 22,050 samples a second.
// The alarm (a booth counted without its ID) is four short beeps alternating between two pitches, about a second
// long; the success sound (a count stored) one bright ding of half a second.
QByteArray alarmSound();
QByteArray successSound();

// Writes the alarm and success sounds under the names and in the media folder the platform settings give
// ([Folders] Media, [Sounds] Alarm and Success of the loaded settings), each only when no file is there: a sound
// the room chose is kept. Adds the paths written to *written. False with *error when a file could not be written.
bool writeMissingSounds(QStringList* written, QString* error);

} // namespace ovex
