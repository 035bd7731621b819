#pragma once
// One opened PDF as the shipping conversion holds it. Opening decides
// whether the file can be converted at all (or refuses it with a reason),
// records what the owner's permissions allow for printing, and keeps the
// bytes, the parsed document (qpdf), the renderer's document (poppler) and
// the layer state. Drawing and page findings go through this object under
// its one lock, since scans, checks and previews share it across threads.
#include "Pdf/LayerStates.h"

#include <QByteArray>
#include <QList>

#include <qpdf/QPDF.hh>

#include <expected>
#include <memory>
#include <mutex>

namespace Poppler {
class Document;
}

namespace VodudAde {

class FaithfulPDF final {
public:
    // In the order they are tested.
    enum class Refusal { unreadable, locked, restricted, empty, dynamicForm };
    enum class Printing { none, low, high };
    // The resolution of low-quality raster drawing.
    static constexpr int lowDPI = 150;

    // The permission bits, in this order.
    enum Permission : int {
        lowQualityPrinting = 1,
        highQualityPrinting = 2,
        documentChanges = 4,
        documentAssembly = 8,
        contentCopying = 16,
        contentAccessibility = 32,
        commenting = 64,
        formFieldEntry = 128,
    };

    // /P and /R of one encryption dictionary.
    struct EncryptEntry {
        long long p = 0;
        long long r = 0;
        bool operator==(const EncryptEntry&) const = default;
    };

    // Opens the bytes, or says why not. `allowPrinting` accepts a
    // restricted document as long as some printing is allowed.
    static std::expected<std::shared_ptr<FaithfulPDF>, Refusal> open(const QByteArray& data, bool allowPrinting = true);

    ~FaithfulPDF();
    FaithfulPDF(const FaithfulPDF&) = delete;
    FaithfulPDF& operator=(const FaithfulPDF&) = delete;

    Printing printing() const { return printing_; }
    bool restricted() const { return restricted_; }
    // The folded permission mask (255 for a document without encryption).
    int permissions() const { return permissions_; }
    int pageCount() const { return pageCount_; }
    const QByteArray& data() const { return data_; }

    // The lock guarding the documents, the layer state and the caches.
    std::mutex& lock() const { return lock_; }
    // Use only while holding lock().
    QPDF& document() const { return *document_; }
    Poppler::Document& renderer() const { return *renderer_; }
    LayerStates* layers() const { return layers_.get(); }

    // The encryption entries of raw bytes, without parsing the file.
    static QList<EncryptEntry> encryptPermissions(const QByteArray& bytes);
    // The permission mask the entries allow: 255 folded by each entry, or 1
    // when there is none.
    static int foldPermissions(const QList<EncryptEntry>& entries);
    // The 1-based pages whose fonts lose their text (unsearchable, not
    // copyable); empty when nothing is lost or the bytes cannot be read.
    static QList<int> textLost(const QByteArray& bytes);
    // The mask of qpdf's answers for an opened document, in the bit order above.
    static int documentPermissions(QPDF& document);

private:
    FaithfulPDF() = default;

    QByteArray data_;
    Printing printing_ = Printing::high;
    bool restricted_ = false;
    int permissions_ = 255;
    int pageCount_ = 0;
    mutable std::mutex lock_;
    std::unique_ptr<QPDF> document_;
    std::unique_ptr<Poppler::Document> renderer_;
    std::unique_ptr<LayerStates> layers_;
};

} // namespace VodudAde
