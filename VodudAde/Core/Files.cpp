#include "Core/Files.h"

#include "Core/StoreLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDebug>
#include <QSaveFile>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VodudAde::Files {

namespace {

// Whole units, rounded down for a limit and up for what passes one, so a
// size just over a limit never reads as the limit itself.
QString sizeText(qint64 bytes, bool roundUp = false)
{
    const auto in = [&](int shift) { return QString::number((bytes + (roundUp ? (qint64(1) << shift) - 1 : 0)) >> shift); };
    if (bytes >= (qint64(1) << 20))
        return in(20) + QStringLiteral(" MB");
    if (bytes >= 1024)
        return in(10) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" bytes");
}

} // namespace

std::expected<void, QString> replaceable(const QString& path)
{
    // Follows a symbolic link: one to a regular file may be replaced.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return std::unexpected(
            QStringLiteral("“%1” isn’t a regular file, so it can’t be replaced.").arg(info.fileName()));
    return {};
}

std::expected<void, QString> writableOutput(const QString& path, const QStringList& inputs)
{
    if (auto allowed = replaceable(path); !allowed)
        return allowed;
    // The same device and inode is the same file, whatever leads to it.
    struct stat output {};
    if (::stat(QFile::encodeName(path).constData(), &output) != 0)
        return {}; // nothing there yet
    for (const QString& input : inputs) {
        struct stat read {};
        if (::stat(QFile::encodeName(input).constData(), &read) == 0 && read.st_dev == output.st_dev
            && read.st_ino == output.st_ino)
            return std::unexpected(
                QStringLiteral("“%1” is also a file being read, so it can’t be written over. Choose another file to "
                               "write.")
                    .arg(QFileInfo(path).fileName()));
    }
    return {};
}

std::expected<void, QString> writeAtomically(const QString& path, const QByteArray& data, qint64 maxBytes)
{
    if (data.size() > maxBytes)
        return std::unexpected(tooLargeToStore(path, data.size(), maxBytes));
    if (auto allowed = replaceable(path); !allowed)
        return allowed;
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        const int refused = folderRefusal(path);
        return std::unexpected(refused != 0 ? cannotWrite(path, refused)
                                            : QStringLiteral("The folder %1 couldn’t be made.").arg(info.absolutePath()));
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        // The folder's own refusal says more than "couldn't open".
        const int opened = errno;
        if (const int refused = folderRefusal(path); refused != 0)
            return std::unexpected(cannotWrite(path, refused));
        if (opened == ENOSPC || opened == EDQUOT)
            return std::unexpected(cannotWrite(path, opened));
        return std::unexpected(file.errorString());
    }
    if (auto written = writeAll(file, data); !written) {
        file.cancelWriting();
        // Ends the write: commit() now removes the working file and fails.
        file.commit();
        return written;
    }
    return commit(file);
}

std::expected<void, QString> writeAll(QFileDevice& file, const QByteArray& data)
{
    qint64 done = 0;
    while (done < data.size()) {
        errno = 0;
        const qint64 written = file.write(data.constData() + done, data.size() - done);
        const int reason = errno;
        if (written < 0)
            return std::unexpected(writeFailure(file, reason));
        if (written == 0) // nothing taken and nothing said: the system's word, if any, is all there is
            return std::unexpected(writeFailure(file, reason != 0 ? reason : EIO));
        // A write the disk cut short says nothing; the system gives its
        // reason when the rest is tried (or after it, as the errno left here).
        done += written;
        if (done < data.size() && reason != 0)
            return std::unexpected(systemReason(reason));
    }
    return {};
}

namespace {

// Every refusal for size says this, whatever it names.
const QString tooLargeMark = QStringLiteral(" Tagsmith reads back, so it wasn’t saved");

} // namespace

QString tooLargeToStore(const QString& path, qint64 bytes, qint64 maxBytes)
{
    return tooLargeToStore(path, u'“' + QFileInfo(path).fileName() + u'”', bytes, maxBytes);
}

QString tooLargeToStore(const QString& path, const QString& subject, qint64 bytes, qint64 maxBytes)
{
    // The file there is kept only when there is one.
    const QFileInfo there(path);
    const bool kept = there.exists() || there.isSymLink();
    return QStringLiteral("%1 would be %2, more than the %3").arg(subject, sizeText(bytes, true), sizeText(maxBytes))
           + tooLargeMark + (kept ? QStringLiteral(" and the file there is kept.") : QStringLiteral("."));
}

bool isTooLargeToStore(const QString& reason)
{
    return reason.contains(tooLargeMark);
}

namespace {

// Each sentence that says itself what helps carries one of these.
const QString notAllowedMark = QStringLiteral("Tagsmith isn’t allowed to write in the folder");
const QString readOnlyMark = QStringLiteral(" is on a disk that can only be read");

// The folder a file is in, as the user's file manager shows it.
QString folderOf(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}

// The nearest folder of `path` that exists: the one whose refusal counts.
QString nearestFolder(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}

} // namespace

int folderRefusal(const QString& path)
{
    const QByteArray folder = QFile::encodeName(nearestFolder(path));
    errno = 0;
    if (::access(folder.constData(), W_OK | X_OK) == 0)
        return 0;
    const int error = errno;
    return error == EACCES || error == EPERM || error == EROFS ? error : 0;
}

QString folderRefused(const QString& path, int error)
{
    if (error == EROFS)
        return QStringLiteral("The folder “%1”").arg(folderOf(path)) + readOnlyMark + u'.';
    return notAllowedMark
           + QStringLiteral(" “%1” (%2). Check the folder’s permissions in the file manager.")
                 .arg(folderOf(path), systemReason(error).toLower());
}

QString cannotWrite(const QString& path, int error)
{
    const QString name = QFileInfo(path).fileName();
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return folderRefused(path, error);
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("“%1” in the folder “%2” couldn’t be written: %3. Check this computer has free space.")
            .arg(name, folderOf(path), systemReason(error));
    default:
        return QStringLiteral("“%1” in the folder “%2” couldn’t be written: %3.")
            .arg(name, folderOf(path), systemReason(error));
    }
}

bool saysWhatHelps(const QString& reason)
{
    return isTooLargeToStore(reason) || StoreLock::saysWhatHelps(reason) || reason.contains(notAllowedMark) || reason.contains(readOnlyMark)
           || reason.contains(QStringLiteral("Check this computer has free space"))
           || reason.contains(QStringLiteral("no free name to keep it under"))
           || reason.contains(QStringLiteral("couldn’t be moved aside to keep it"));
}

QString systemReason(int code)
{
    return QString::fromStdString(std::system_category().message(code));
}

QString writeFailure(const QFileDevice& file, int reason)
{
    return reason != 0 ? systemReason(reason) : file.errorString();
}

std::expected<void, QString> commit(QSaveFile& file)
{
    errno = 0;
    if (!file.flush()) {
        const QString why = writeFailure(file, errno);
        file.cancelWriting();
        // Ends the write: commit() now removes the working file and fails.
        file.commit();
        return std::unexpected(why);
    }
    if (!file.commit())
        return std::unexpected(file.errorString());
    return {};
}

namespace {

QString quotedName(const QString& path)
{
    return u'“' + QFileInfo(path).fileName() + u'”';
}

ReadFailure failure(ReadFailure::Kind kind, QString message)
{
    return ReadFailure{kind, std::move(message)};
}

// What the system said when a file could not be looked at or opened.
ReadFailure systemFailure(int error, const QString& path)
{
    using Kind = ReadFailure::Kind;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return failure(Kind::missing, quotedName(path) + QStringLiteral(" isn’t there any more."));
    case EACCES:
    case EPERM:
        return failure(Kind::unreadable, QStringLiteral("You don’t have permission to read ") + quotedName(path) + u'.');
    case ELOOP:
        return failure(Kind::unreadable, quotedName(path) + QStringLiteral(" is a link that leads round in a circle."));
    default:
        return failure(Kind::unreadable,
                       quotedName(path) + QStringLiteral(" can’t be read: ") + qt_error_string(error) + u'.');
    }
}

ReadFailure notRegularFailure(mode_t mode, const QString& path)
{
    const QString what = S_ISDIR(mode)                    ? QStringLiteral("a folder")
                         : S_ISFIFO(mode)                 ? QStringLiteral("a pipe")
                         : S_ISCHR(mode) || S_ISBLK(mode) ? QStringLiteral("a device")
                         : S_ISSOCK(mode)                 ? QStringLiteral("a socket")
                                                          : QStringLiteral("something other than a file");
    return failure(ReadFailure::Kind::notRegular,
                   quotedName(path) + QStringLiteral(" is ") + what + QStringLiteral(", not a file, so it wasn’t read."));
}

// `path` names the file in messages; `native` is what the system is given.
std::expected<void, ReadFailure> openNative(QFile& file, const QByteArray& native, const QString& path)
{
    struct stat status {};
    if (::stat(native.constData(), &status) != 0)
        return std::unexpected(systemFailure(errno, path));
    if (!S_ISREG(status.st_mode))
        return std::unexpected(notRegularFailure(status.st_mode, path));
    const int descriptor = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::unexpected(systemFailure(errno, path));
    // Something else may have taken the file's place since it was looked at.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const ReadFailure refused = notRegularFailure(status.st_mode, path);
        ::close(descriptor);
        return std::unexpected(refused);
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::unexpected(failure(ReadFailure::Kind::unreadable,
                                       quotedName(path) + QStringLiteral(" can’t be read: ") + file.errorString() + u'.'));
    }
    return {};
}

} // namespace

std::expected<void, ReadFailure> open(QFile& file, const QString& path)
{
    if (path.startsWith(u':')) {
        // Built into the program: nothing but a file can be there.
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::unexpected(systemFailure(ENOENT, path));
        return {};
    }
    return openNative(file, QFile::encodeName(path), path);
}

std::expected<QByteArray, ReadFailure> readAll(QFile& file, const QString& path, qint64 maxBytes)
{
    const auto tooLarge = [&] {
        return failure(ReadFailure::Kind::tooLarge, quotedName(path) + QStringLiteral(" is larger than ")
                                                        + sizeText(maxBytes) + QStringLiteral(", too large to read."));
    };
    // The size is only a hint: a file may grow while it is read, and some
    // (those the system makes up as they are read) claim none at all.
    if (file.size() > maxBytes)
        return std::unexpected(tooLarge());
    constexpr qint64 piece = qint64(1) << 20;
    QByteArray data;
    data.reserve(qsizetype(std::min(file.size(), maxBytes) + 1));
    for (;;) {
        const qint64 wanted = std::min(piece, maxBytes + 1 - qint64(data.size()));
        const QByteArray more = file.read(wanted);
        if (file.error() != QFileDevice::NoError)
            return std::unexpected(failure(ReadFailure::Kind::unreadable, quotedName(path)
                                                                             + QStringLiteral(" can’t be read: ")
                                                                             + file.errorString() + u'.'));
        if (more.isEmpty())
            return data;
        data += more;
        if (data.size() > maxBytes)
            return std::unexpected(tooLarge());
    }
}

std::expected<QByteArray, ReadFailure> read(const QString& path, qint64 maxBytes)
{
    QFile file;
    if (auto opened = open(file, path); !opened)
        return std::unexpected(opened.error());
    return readAll(file, path, maxBytes);
}

std::expected<QByteArray, ReadFailure> readNative(const QByteArray& native, qint64 maxBytes)
{
    const QString path = QFile::decodeName(native);
    QFile file;
    if (auto opened = openNative(file, native, path); !opened)
        return std::unexpected(opened.error());
    return readAll(file, path, maxBytes);
}

std::optional<QByteArray> readIfAny(const QString& path, qint64 maxBytes)
{
    auto data = read(path, maxBytes);
    return data ? std::optional(std::move(*data)) : std::nullopt;
}

bool moveAside(const QString& path)
{
    if (!QFile::exists(path))
        return true;
    return moveAsideTo(path).has_value();
}

std::optional<QString> moveAsideTo(const QString& path)
{
    // An earlier copy is never replaced: it may be the one worth saving.
    for (int n = 1; n <= maxAsideCopies; ++n) {
        const QString aside = path + QStringLiteral(".bad") + (n == 1 ? QString() : u' ' + QString::number(n));
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        if (!QFile::rename(path, aside))
            break;
        qWarning().noquote() << QStringLiteral("The unreadable file “%1” was kept as “%2”.")
                                    .arg(QFileInfo(path).fileName(), QFileInfo(aside).fileName());
        return aside;
    }
    qWarning().noquote() << QStringLiteral("The unreadable file “%1” couldn’t be kept aside.").arg(path);
    return std::nullopt;
}

bool isSafeComponent(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    if (name.contains(u'/') || name.contains(QStringLiteral("..")))
        return false;
    // A line feed or an escape in a name ends up in lists, logs and shells.
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
}

static QDateTime reference2001()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

double secondsSince2001(const QDateTime& time)
{
    return double(reference2001().msecsTo(time)) / 1000.0;
}

QDateTime dateFromSecondsSince2001(double seconds)
{
    if (!std::isfinite(seconds))
        return reference2001();
    // Keep millisecond precision; clamp to a range QDateTime can hold.
    const double ms = std::clamp(seconds * 1000.0, -1.0e15, 1.0e15);
    return reference2001().addMSecs(static_cast<qint64>(std::llround(ms)));
}

} // namespace VodudAde::Files
