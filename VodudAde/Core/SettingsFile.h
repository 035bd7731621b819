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
//
// QSettings opens its file as a file, and waits for good on a pipe put in
// its place: first, anything but a file there (or a link to one) is set
// aside, for the start-up to tell (see setAsideAtInstall). A lock on the
// file left by a copy that ended while making it goes too: QSettings
// would obey it for half a minute at every save.
void install();

// What install() set aside where the settings file belongs: why it wasn't
// read, and the name it is kept under (or why it stays). Given once, for
// the settings file at `path`; none when nothing was set aside there.
struct SetAside {
    QString reason;
    std::expected<std::optional<QString>, QString> aside;
};
std::optional<SetAside> setAsideAtInstall(const QString& path);

} // namespace VodudAde::SettingsFile
