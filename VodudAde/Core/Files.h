#pragma once
// Atomic writes, moving unreadable files aside, and safe file names.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <expected>
#include <optional>

namespace VodudAde::Files {

// Writes the whole file atomically (QSaveFile), creating the folder first.
// On failure returns the system's error text.
std::expected<void, QString> writeAtomically(const QString& path, const QByteArray& data);

// Reads a whole file; none when it is missing or cannot be read.
std::optional<QByteArray> read(const QString& path, qint64 maxBytes = qint64(1) << 31);

// Moves a file that exists but cannot be read aside ("name.json" to
// "name.json.bad", replacing an older ".bad"), so that nothing written in
// its place loses the user's data silently.
bool moveAside(const QString& path);

// True for a single path component: not empty, no "/", no NUL, not "." or
// "..", and no ".." anywhere.
bool isSafeComponent(const QString& name);

// Seconds since 2001-01-01 00:00:00 UTC, the stored date form.
double secondsSince2001(const QDateTime& time);
QDateTime dateFromSecondsSince2001(double seconds);

} // namespace VodudAde::Files
