#pragma once
// One opened PDF as the shipping conversion holds it. Opening decides
// whether the file can be converted at all (or refuses it with a reason),
// records what the owner's permissions allow for printing, and keeps the
// bytes, the parsed document (qpdf), the renderer's document (poppler) and
// the layer state. Drawing and page findings go through this object under
// its one lock, since scans, checks and previews share it across threads.
#include "Output/PDFFindings.h"
#include "Pdf/LayerStates.h"
#include "Pdf/Marks.h"
#include "Pdf/PdfPageTarget.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSize>

#include <qpdf/QPDF.hh>

#include <atomic>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

class QPainter;

namespace Poppler {
class Document;
}

namespace VodudAde {

struct PdfDrawOptions {
    bool antialiasing = true;           // off for barcode checks and printer pages
    std::function<bool()> shouldAbort; // asked while rendering; true gives up
    // The area drawn by the renderer in one go rather than in bands: it
    // scales a page's pictures whole for each band, so a page that is one
    // large picture costs as many times as it has bands.
    bool inOneGo = false;
};

class FaithfulPDF final {
public:
    // In the order they are tested. `foreignProtection`: encrypted by a
    // security handler other than the standard password one, which nothing
    // here can open. `tooManyPages`: a page tree past maxPages.
    enum class Refusal {
        unreadable,
        locked,
        foreignProtection,
        tooManyPages,
        restricted,
        empty,
        dynamicForm,
        pageTreeTooDeep,
    };
    enum class Printing { none, low, high };
    // The resolution of low-quality raster drawing.
    static constexpr int lowDPI = 150;
    // The most pages a document may have. Both libraries list every page on
    // opening; past this that costs more time and memory than any label
    // download needs (a tree of 100,000 kids: most of a gigabyte).
    static constexpr int maxPages = 10'000;
    // The deepest page tree opened. A balanced tree of a million pages is
    // a handful of levels deep; libraries that walk the tree recursively
    // run out of stack on tens of thousands.
    static constexpr int maxPageTreeDepth = 256;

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

    // ---- Drawing ----
    using DrawOptions = PdfDrawOptions;
    // Draws page `index` as it prints: content, then the marks over it. The
    // painter's transform maps page space (points, y up) to the device and
    // its clip bounds what is visible. False for no such page, a pending
    // redaction, or a raster that could not be made (or was stopped, or
    // ran out of memory: that is not thrown on). The painter is left as it
    // was given, whatever happens, for its owner to end.
    bool draw(int index, QPainter& painter, const DrawOptions& options = {});
    // Draws page `index` into a page of an output PDF, as vectors (the
    // page's fonts stay), or as its raster tiles when only low-quality
    // printing is allowed.
    bool draw(int index, PdfPageTarget& target);
    // Whether a drawing of this document (on any thread) failed for want of
    // memory since the last clearOutOfMemory: its libraries may still hold
    // what they had allocated for it, so whoever keeps the document can
    // end the process rather than go on with what is left. Until then no
    // other drawing of the document begins.
    bool ranOutOfMemory() const { return outOfMemory_.load(); }
    void clearOutOfMemory() { outOfMemory_ = false; }

    // The finest resolution (dots per inch) of the pictures of a page that
    // is nothing but pictures (PagePictures); none for any other page.
    // Worked out once a page.
    std::optional<double> pictureResolution(int index);

    // Bitmap size for a visible area of w × h points at a device scale.
    static QSize rasterScale(double width, double height, double deviceScale, bool lowQuality);
    // Tiles of at most 4096 × 4096 over a W × H grid, bottom row first;
    // pixel y 0 is the bottom of the visible area.
    static QList<QRect> rasterTiles(QSize size);
    // The page's /Annots hold a Redact annotation.
    static bool hasRedaction(QPDFObjectHandle page);

    // ---- Findings ----
    PageFindings findings(int index);
    PDFFindings findings(const QList<int>& indices);
    PDFFindings findings();
    QList<int> redactionPages();
    // The marks drawn over a page and its survey (under the lock).
    const Collected& collected(int index);

    // The lines of the page's own text (its content's, not its marks'), as
    // poppler sets them, in the page's PDF space: each line's words joined
    // by spaces, within the bounds of them all. Empty for a page of pictures.
    struct TextLine {
        QRectF bounds;
        QString text;
    };
    QList<TextLine> textLines(int index);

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
    struct Prepared;
    struct PageText;
    const PageText& pageText(int index);

    QPDFObjectHandle pageObject(int index) const;
    // Crop box ∩ media box of a page, in page space.
    QRectF visibleBox(int index) const;
    Collected collect(int index);
    bool needsAppearances() const;
    // The page prepared for drawing: its content and marks on one page of a
    // document of its own. Made once per page.
    Prepared* prepared(int index);
    // `ground` (operators) is drawn under the marks in place of the page's
    // content when the content is left out.
    QByteArray preparedBytes(int index, const QList<Mark>& marks, bool withContent,
                             const std::string& ground = {}) const;
    bool drawRaster(int index, QPainter& painter, const DrawOptions& options);
    // Makes the appearance of a copied text or choice field from its value,
    // in `out`; false when none could be made.
    bool makeFieldAppearance(QPDF& out, QPDFObjectHandle annotation) const;
    bool coversWords(const QList<Mark>& marks, int index);
    double coverage(int index, const Mark& mark, const QRectF& rect);
    QList<QRectF> wordRects(int index, bool numbers, const QRectF& rect);
    bool pageCheck(QPDFObjectHandle page, bool& showsHidden, bool& losesShown);

    QByteArray data_;
    Printing printing_ = Printing::high;
    bool restricted_ = false;
    int permissions_ = 255;
    int pageCount_ = 0;
    mutable std::mutex lock_;
    std::unique_ptr<QPDF> document_;
    std::unique_ptr<Poppler::Document> renderer_;
    std::unique_ptr<LayerStates> layers_;
    std::map<int, Collected> collected_;
    std::map<int, PageFindings> found_;
    std::map<int, std::unique_ptr<Prepared>> prepared_;
    std::map<int, std::unique_ptr<PageText>> texts_;
    std::map<int, std::optional<double>> pictureResolutions_;
    // The prepared page copied into an output, by page, output id and the
    // names of the pictures and forms its crop left behind.
    std::map<std::tuple<int, unsigned long long, std::string>, QPDFObjectHandle> copies_;
    int coverageMeasurements_ = 0;
    std::atomic<bool> outOfMemory_ = false;
};

} // namespace VodudAde
