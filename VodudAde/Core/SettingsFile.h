#pragma once
// The application's settings file: the chosen printer, colours, options,
// the watched folder, the packing-slip design, update settings.
//
// Qt's own settings file is saved through QSaveFile, whose commit() takes a
// failure writing out its buffer for success: on a full disk a settings file
// became an empty one, and QSettings said nothing was wrong. This format
// keeps the same keys and values (Qt's data stream), writes its bytes out
// itself and says when that fails, so QSettings keeps the old file and
// reports the failure in status().
//
// A settings file that is there but can't be read is the user's until it
// is set aside: this format never writes in its place, and the file is read
// here by its own reader, apart from the cache QSettings shares between its
// objects (which keeps saying "read fine" about a file it failed to read).
#include "Core/StoredRead.h"

#include <QSettings>

namespace VodudAde::SettingsFile {

// The format, registered on first use under the extension "settings".
QSettings::Format format();

// The settings in the file at `path`: missing, read (an empty file holds
// no settings), or there and not read, with the reason. Never touches it.
StoredRead<QSettings::SettingsMap> read(const QString& path);

// Makes `format()` the one QSettings() uses, and once brings the settings
// of the application's older file in Qt's own format over into it (that
// file is left as it was). Call after the organisation and application
// names are set, before any QSettings is made.
void install();

} // namespace VodudAde::SettingsFile
