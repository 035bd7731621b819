#pragma once
// The picture store: PNG copies of the pictures that picture lines name,
// kept in one folder, with caches of the pictures as read and as converted
// for printing. The one shared mutable object of the engine: every
// operation may be called from any thread. The lock guards only the folder
// and the two caches and is never held while files are read or written or
// pictures decoded or converted.
#include "Images/ImageError.h"
#include "Model/FieldStyles.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <expected>
#include <mutex>
#include <optional>

namespace VodudAde {

class LabelImages {
public:
    // Longest side, in pixels, of an imported picture.
    static constexpr int maxPixels = 1200;
    // The converted-picture cache is emptied when it holds more than this.
    static constexpr int convertedLimit = 200;
    // Files are refused above this size before decoding starts.
    static constexpr qint64 maxFileBytes = qint64(512) << 20;
    // Decoders may allocate at most this many megabytes for one picture.
    static constexpr int allocationLimitMB = 512;

    // The store of the process, made on first use without a folder.
    static LabelImages& shared();

    explicit LabelImages(std::optional<QString> folder = std::nullopt);
    LabelImages(const LabelImages&) = delete;
    LabelImages& operator=(const LabelImages&) = delete;

    std::optional<QString> folder() const;
    // Sets the folder and empties both caches (even for the same folder).
    void setFolder(std::optional<QString> folder);

    // Imports a picture file (PNG, JPEG, GIF, TIFF, WebP, BMP, …): upright,
    // scaled down to at most maxPixels on its longest side, stored as a PNG
    // copy. A PDF gives its first page drawn on white with its longer side
    // maxPixels long. Gives the copy's name.
    std::expected<QString, ImageError> add(const QString& filePath);
    // Stores a picture as a PNG under a new name ("<UUID>.png", upper case).
    std::expected<QString, ImageError> add(const QImage& picture);

    // The picture of that name, from the cache or the folder; none for an
    // empty name, a name with "/", ".." or NUL, or a missing or unreadable
    // file.
    std::optional<QImage> image(const QString& name);

    // The picture converted for a style at exactly width × height pixels
    // (cached by name, style and size); none as for `image` and
    // `ImageInk::render`.
    std::optional<QImage> rendered(const QString& name, ImageStyle style, int width, int height);

    // Deletes every ".png" file of the folder whose name is not in `keep`
    // (callers pass every name still used anywhere: the current design,
    // saved templates, templates kept in the print history, sticker
    // templates, the packing-slip logo). A file created or changed at or
    // after `startedAt` (less a two-second allowance for coarse file
    // clocks) is never deleted, so a picture imported while the names were
    // being collected survives. `startedAt` is the moment the caller began
    // collecting `keep`. Failed deletions are ignored. Then drops cached
    // pictures not in `keep` and empties the converted cache.
    void removeUnused(const QSet<QString>& keep, const QDateTime& startedAt);

    // Number of converted pictures cached.
    qsizetype convertedCount() const;

    // Reads a picture file for import (see `add(filePath)`), without storing it.
    static std::expected<QImage, ImageError> readForImport(const QString& filePath);

private:
    mutable std::mutex m_lock;
    std::optional<QString> m_folder;
    QHash<QString, QImage> m_originals;
    QHash<QString, QImage> m_processed;
};

} // namespace VodudAde
