/*
 * Keeps imported pictures as PNG files in one folder and serves them back, as stored or converted
 * for printing. Importing goes from file to upright, size-limited picture, then to PNG bytes, a
 * file and a cache entry. Reading goes the other way: `rendered` asks its own cache, then `image`,
 * which asks the cache of originals and then the folder. Methods copy the folder path under the
 * lock, do the slow work without it, and lock again to store the result. Until a folder is set,
 * nothing can be added and no picture is found.
 */
#include "Images/LabelImages.h"

#include "Core/Files.h"
#include "Core/Json.h"
#include "Images/ImageInk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QUuid>
#include <poppler-qt6.h>

namespace VodudAde {

QString errorDescription(ImageError error)
{
    switch (error) {
    case ImageError::unreadable:
        return QStringLiteral("That file isn’t a picture this computer can read (try PNG, JPEG, TIFF or PDF).");
    case ImageError::notSaved: return QStringLiteral("The picture couldn’t be saved in the app’s folder.");
    }
    return {};
}

namespace {

QString pathIn(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// Pictures within the limit are never enlarged. 4000 × 3000 becomes 1200 × 900; 5000 × 2 would
// become 1200 × 0, so each side is raised to at least one pixel.
QSize limited(const QSize& size)
{
    if (size.width() <= LabelImages::maxPixels && size.height() <= LabelImages::maxPixels)
        return size;
    QSize s = size.scaled(LabelImages::maxPixels, LabelImages::maxPixels, Qt::KeepAspectRatio);
    return s.expandedTo(QSize(1, 1));
}

bool looksLikePdf(QIODevice& file)
{
    // The header may follow a little junk, as readers allow.
    return file.peek(1024).contains("%PDF-");
}

// The first page, drawn on white so that its longer side is maxPixels.
std::expected<QImage, ImageError> readPdf(QIODevice& file)
{
    auto document = Poppler::Document::load(&file);
    // A locked document needs a password, and none can be asked for here, so it counts as
    // unreadable.
    if (!document || document->isLocked() || document->numPages() < 1)
        return std::unexpected(ImageError::unreadable);
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    std::unique_ptr<Poppler::Page> page(document->page(0));
    if (!page)
        return std::unexpected(ImageError::unreadable);
    const QSizeF points = page->pageSizeF();
    const double longest = std::max(points.width(), points.height());
    const double shortest = std::min(points.width(), points.height());
    // With a ratio above `maxPixels` the shorter side would come out under one pixel. The negated
    // comparisons also refuse NaN sizes.
    if (!(longest > 0) || !(shortest > 0) || longest / shortest > LabelImages::maxPixels)
        return std::unexpected(ImageError::unreadable);
    // A point is 1/72 inch. For a page 600 points long this gives 144 dpi, and 600 × 144 / 72 =
    // 1200 pixels.
    const double dpi = 72.0 * LabelImages::maxPixels / longest;
    QImage image = page->renderToImage(dpi, dpi);
    if (image.isNull())
        return std::unexpected(ImageError::unreadable);
    const QSize size = limited(image.size());
    if (size != image.size())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

std::expected<QImage, ImageError> LabelImages::readForImport(const QString& filePath)
{
    QFile file;
    // The size is checked before any content is looked at, and the kind of file is then judged by
    // its bytes, not its name.
    if (!Files::open(file, filePath) || file.size() > maxFileBytes)
        return std::unexpected(ImageError::unreadable);
    if (looksLikePdf(file))
        return readPdf(file);

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true); // a rotated camera photo stands upright
    // A small file can declare huge dimensions, so the file size limit alone doesn't bound the
    // memory used in decoding.
    reader.setAllocationLimit(allocationLimitMB);
    const QSize size = reader.size(); // before orientation; the longest side is the same
    // Setting the size before reading lets decoders that can scale while loading avoid building
    // the full picture. Some formats can't tell their size in advance; the check after reading
    // covers those.
    if (size.isValid() && limited(size) != size)
        reader.setScaledSize(limited(size));
    QImage image = reader.read();
    if (image.isNull())
        return std::unexpected(ImageError::unreadable);
    const QSize fitted = limited(image.size());
    if (fitted != image.size())
        image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

LabelImages& LabelImages::shared()
{
    static LabelImages store;
    return store;
}

LabelImages::LabelImages(std::optional<QString> folder)
    : m_folder(std::move(folder))
{
}

std::optional<QString> LabelImages::folder() const
{
    std::lock_guard lock(m_lock);
    return m_folder;
}

void LabelImages::setFolder(std::optional<QString> folder)
{
    // Both caches are keyed by name without the folder, so old entries would answer for pictures
    // of the new one. Path and caches change under one lock, so no other thread sees them out of
    // step.
    std::lock_guard lock(m_lock);
    m_folder = std::move(folder);
    m_originals.clear();
    m_processed.clear();
}

std::expected<QString, ImageError> LabelImages::add(const QString& filePath)
{
    auto picture = readForImport(filePath);
    if (!picture)
        return std::unexpected(picture.error());
    return add(*picture);
}

std::expected<QString, ImageError> LabelImages::add(const QImage& picture)
{
    const std::optional<QString> dir = folder();
    if (!dir || picture.isNull())
        return std::unexpected(ImageError::notSaved);
    // Each call makes a fresh name, so adding the same picture twice stores two files.
    const QString name = Json::uuidText(QUuid::createUuid()) + QStringLiteral(".png");

    QByteArray data;
    {
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(picture))
            return std::unexpected(ImageError::notSaved);
    }
    if (!QDir().mkpath(*dir))
        return std::unexpected(ImageError::notSaved);
    if (!Files::writeAtomically(pathIn(*dir, name), data))
        return std::unexpected(ImageError::notSaved);

    // Cached only once the file is written, so a failed import leaves no entry behind.
    std::lock_guard lock(m_lock);
    m_originals.insert(name, picture);
    return name;
}

std::optional<QImage> LabelImages::image(const QString& name)
{
    // The name becomes part of a path, so it must be a single component before the cache or the
    // disk is asked.
    if (!Files::isSafeComponent(name))
        return std::nullopt;
    std::optional<QString> dir;
    {
        std::lock_guard lock(m_lock);
        auto it = m_originals.constFind(name);
        if (it != m_originals.cend())
            return *it;
        dir = m_folder;
    }
    if (!dir)
        return std::nullopt;

    QImageReader reader(pathIn(*dir, name));
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(allocationLimitMB);
    QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;

    // Two threads may both miss the cache and decode the same file; the later insert just replaces
    // an equal picture.
    std::lock_guard lock(m_lock);
    m_originals.insert(name, picture);
    return picture;
}

std::optional<QImage> LabelImages::rendered(const QString& name, ImageStyle style, int width, int height)
{
    // The size is part of the key, so one picture printed at 300 × 200 and 600 × 400 takes two
    // entries.
    const QString key = name + u'|' + rawValue(style) + u'|' + QString::number(width) + u'x' + QString::number(height);
    {
        std::lock_guard lock(m_lock);
        auto it = m_processed.constFind(key);
        if (it != m_processed.cend())
            return *it;
    }
    const auto picture = image(name);
    if (!picture)
        return std::nullopt;
    auto converted = ImageInk::render(*picture, style, width, height);
    if (!converted)
        return std::nullopt;

    std::lock_guard lock(m_lock);
    // Checked before inserting, so the cache can reach 201 entries; the next new one empties it
    // and stands alone.
    if (m_processed.size() > convertedLimit)
        m_processed.clear();
    m_processed.insert(key, *converted);
    return converted;
}

void LabelImages::removeUnused(const QSet<QString>& keep, const QDateTime& startedAt)
{
    const std::optional<QString> dir = folder();
    if (!dir)
        return;
    QDir folder(*dir);
    if (!folder.exists() || !folder.isReadable())
        return;
    // Anything touched this close to the start may belong to a picture
    // imported while the kept names were being collected.
    const QDateTime guard = startedAt.isValid() ? startedAt.addSecs(-2) : QDateTime::currentDateTimeUtc();
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // Only the exact suffix that `add` writes is considered, so other files in the folder
        // stay.
        if (!name.endsWith(QStringLiteral(".png"), Qt::CaseSensitive) || keep.contains(name))
            continue;
        // A copied file can keep an old modification time, so the newest of the three stamps
        // counts. An invalid stamp, as where the creation time isn't recorded, orders before valid
        // ones and doesn't win.
        const QDateTime touched = std::max({file.lastModified(), file.birthTime(), file.metadataChangeTime()});
        // With a start at 12:00:00 the guard is 11:59:58: a file stamped 11:59:58 stays, one
        // stamped a second earlier goes.
        if (!touched.isValid() || touched >= guard)
            continue;
        QFile::remove(file.filePath()); // a failure leaves the file; try the next
    }

    std::lock_guard lock(m_lock);
    // A dropped picture whose file was spared is simply read again on the next request. Converted
    // entries have longer keys that can't be looked up in `keep`, so all of them go.
    m_originals.removeIf([&keep](const QHash<QString, QImage>::iterator& it) { return !keep.contains(it.key()); });
    m_processed.clear();
}

qsizetype LabelImages::convertedCount() const
{
    std::lock_guard lock(m_lock);
    return m_processed.size();
}

} // namespace VodudAde
