#pragma once
// Atomic writes, reading the user's files within bounds, moving unreadable
// files aside, and safe file names.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <expected>
#include <limits>
#include <optional>

class QFile;
class QFileDevice;
class QSaveFile;

namespace VodudAde::Files {

// Writes the whole file atomically (QSaveFile), creating the folder first.
// Never takes the place of anything but a regular file (see replaceable).
// On failure returns the system's error text.
//
// A store passes the most its own reader takes: bytes over `maxBytes` are
// refused before anything is written, and the file there is kept, so that
// no save leaves a file the next start would set aside as unreadable.
std::expected<void, QString> writeAtomically(const QString& path, const QByteArray& data,
                                             qint64 maxBytes = std::numeric_limits<qint64>::max());
// Why a store's file of `bytes` wasn't written over its reader's `maxBytes`;
// it says the file there is kept only when one is there.
QString tooLargeToStore(const QString& path, qint64 bytes, qint64 maxBytes);
// As tooLargeToStore, naming what wasn't saved as the user knows it
// ("The template “Price tag”") instead of by its file's name.
QString tooLargeToStore(const QString& path, const QString& subject, qint64 bytes, qint64 maxBytes);
// The reason is that refusal: free space is no help there.
bool isTooLargeToStore(const QString& reason);

// Why `path` couldn't be written, for the system's `error` (an errno
// value), each kind of failure in a sentence of its own that says what is
// wrong and what helps: a folder the user may not write in, a disk that
// can only be read, a disk with no room left; else the system's words.
QString cannotWrite(const QString& path, int error);
// As cannotWrite for a folder that refuses (EACCES, EPERM, EROFS): what is
// wrong with the folder of `path`, whatever was to be done in it.
QString folderRefused(const QString& path, int error);
// The errno value that stops anything being made in the folder of `path`
// (permissions, a disk that can only be read), or 0 when nothing does.
int folderRefusal(const QString& path);
// The reason already says what to do (or that nothing helps): a refusal
// for size, a folder that can't be written, a file with no free name to be
// kept under, another copy still saving. Free space is the wrong advice
// for it.
bool saysWhatHelps(const QString& reason);

// Writes all of `data` to `file`, or fails with the system's reason ("No
// space left on device"): a write the disk cut short part way is told by
// its reason, never as Qt's "Unknown error".
std::expected<void, QString> writeAll(QFileDevice& file, const QByteArray& data);

// Ends an atomic write begun with QSaveFile, as its commit() does, but first
// writes out what the file still holds in its buffer: commit() alone takes
// a failure there (a full disk) for success and puts the cut-short file in
// the old one's place. On failure nothing is replaced and the system's
// error text is returned.
std::expected<void, QString> commit(QSaveFile& file);

// The system's words for an errno value ("No space left on device"): QFile
// calls a failed write an unknown error.
QString systemReason(int code);
// Why a write to `file` failed: the system's words for `reason`, the errno
// taken right after it, when there is one; else the file's own.
QString writeFailure(const QFileDevice& file, int reason);

// Why a file was not read. The message names the file and says why in a
// sentence that can be shown as it stands.
struct ReadFailure {
    enum class Kind { missing, notRegular, tooLarge, unreadable };
    Kind kind = Kind::unreadable;
    QString message;
    bool missing() const { return kind == Kind::missing; }
};

// Opens a regular file (a link is followed) for reading. Anything else
// (a folder, a FIFO, a device, a socket) is refused before it is opened,
// and the file is opened without blocking, so a FIFO put in its place
// between the check and the open cannot hold the caller; what was opened
// is checked again. Resource paths (":/…") are opened as they are.
std::expected<void, ReadFailure> open(QFile& file, const QString& path);

// Reads a whole file opened as `open` does, stopping one byte past
// `maxBytes` whatever the file's size claims: a longer file is refused.
std::expected<QByteArray, ReadFailure> read(const QString& path, qint64 maxBytes = qint64(1) << 31);
// As read, for a path given as the system's own bytes: a name that isn't
// valid UTF-8 (which no QString keeps as it was) is still found. Messages
// name it as well as text can.
std::expected<QByteArray, ReadFailure> readNative(const QByteArray& path, qint64 maxBytes = qint64(1) << 31);
// As read, for callers to whom any failure means there is nothing.
std::optional<QByteArray> readIfAny(const QString& path, qint64 maxBytes = qint64(1) << 31);
// Reads up to maxBytes of `file`, opened from `path` as above, refusing a
// longer one.
std::expected<QByteArray, ReadFailure> readAll(QFile& file, const QString& path, qint64 maxBytes);

// Moves a file that exists but cannot be read aside, so that nothing
// written in its place loses the user's data silently: "name.json" to
// "name.json.bad", or when that is taken "name.json.bad 2" and so on up to
// maxAsideCopies, never replacing an earlier copy. The log says which name
// was used. False when the file stays where it was.
inline constexpr int maxAsideCopies = 100;
bool moveAside(const QString& path);
// As moveAside for a file that is there: the name it now has, or none
// when it stays where it was.
std::optional<QString> moveAsideTo(const QString& path);

// Fails, saying why, when something other than a regular file (or a link to
// one) is at `path`: a folder, a FIFO or a device that a new file must not
// take the place of. Nothing there is fine.
std::expected<void, QString> replaceable(const QString& path);

// As replaceable, and fails too when `path` is one of `inputs` under any
// name (a link, a hard link, another spelling of the path): a command
// never writes over a file it reads.
std::expected<void, QString> writableOutput(const QString& path, const QStringList& inputs);

// True for a single path component: not empty, no "/", no NUL or other
// control character (nor a line or paragraph separator), not "." or "..",
// and no ".." anywhere.
bool isSafeComponent(const QString& name);

// Seconds since 2001-01-01 00:00:00 UTC, the stored date form.
double secondsSince2001(const QDateTime& time);
QDateTime dateFromSecondsSince2001(double seconds);

} // namespace VodudAde::Files
