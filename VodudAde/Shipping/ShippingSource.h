#pragma once
// The opened source PDF of a conversion and its pages, and the one place
// where source pages are drawn: whole, as a crop turned and fitted onto a
// label page with the printer's nudges and calibration, or into grey bitmaps
// for reading barcodes and for previews. Every drawing goes through the
// opened document, so what is previewed, checked, printed and saved is the
// same drawing.
//
// Page space here is the upright page: the crop box turned by the page's own
// rotation, origin lower left, y up, points.
#include "Core/Files.h"
#include "Model/LabelSize.h"
#include "Model/PrintSettings.h"
#include "Output/Calibration.h"
#include "Output/ShippingItem.h"
#include "Pdf/FaithfulPDF.h"
#include "Pdf/PageBoxes.h"

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QTransform>
#include <atomic>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace VodudAde {

class Canvas;
class ShippingSource;

struct ShippingSourcePage {
    std::shared_ptr<const ShippingSource> source;
    int index = 0;         // 0-based
    QRectF cropBox;        // in the page's own PDF space (crop ∩ media)
    int rotation = 0;      // the page's own turn: 0, 90, 180 or 270, clockwise

    // The upright size: the crop box, width and height swapped for 90 and 270.
    QSizeF uprightSize() const;
    // One of the page's boxes in its own PDF space, as viewers take it.
    QRectF boxRect(PageBoxes::Box box) const;
    // The page's PDF space to the upright page.
    QTransform uprightTransform() const;
};

class ShippingSource : public std::enable_shared_from_this<ShippingSource> {
public:
    // What the user is told when a file can't be opened for converting.
    struct Message {
        QString title;
        QString detail;
        bool operator==(const Message&) const = default;
    };
    // The wording of a refusal for the file `name` (its last path component).
    static Message refusalMessage(FaithfulPDF::Refusal refusal, const QString& name);
    // A file that couldn't be read at all: a file that isn't there asks to
    // check for it, any other failure says why.
    static Message unreadableFileMessage(const QString& name, const Files::ReadFailure& why);
    // Saving a new PDF of a document that may only be printed.
    static Message printOnlyMessage(const QString& name);

    // Opens the bytes; a document that may only be printed opens too, flagged.
    static std::expected<std::shared_ptr<ShippingSource>, FaithfulPDF::Refusal> open(const QByteArray& data);

    explicit ShippingSource(std::shared_ptr<FaithfulPDF> pdf) : m_pdf(std::move(pdf)) {}

    int numberOfPages() const { return m_pdf->pageCount(); }
    // May be printed but not saved again as a new PDF.
    bool isPrintOnly() const { return m_pdf->restricted(); }
    FaithfulPDF& pdf() const { return *m_pdf; }
    // 1-based; none outside 1 … numberOfPages.
    std::optional<ShippingSourcePage> page(int number) const;
    // 1-based numbers of the pages whose redactions are marked, not applied.
    QList<int> redactionPages() const;
    // The document's producer, else its creator, trimmed; empty when neither.
    QString producer() const;

    // A page that is nothing but pictures (a scan, a sheet saved as one
    // image), drawn once upright in grey at its pictures' own resolution, or
    // less where that passes one tile of the document's drawing, with copies
    // halved again and again for drawings far smaller. Every grey picture of
    // the page is made from these: the document scales its whole picture
    // again for each drawing, however small the area drawn. None for any
    // other page, and for a document that may only be printed at low
    // quality. The last page so drawn is kept.
    struct PagePicture {
        double dpi = 0;         // of the first
        QList<QImage> halvings; // the picture, then each half the one before
    };
    std::shared_ptr<const PagePicture> pagePicture(const ShippingSourcePage& page) const;
    // The finest resolution a drawing of the page can show: its pictures'
    // own, for a page that is nothing but pictures; none for any other.
    std::optional<double> finestResolution(int index) const { return m_pdf->pictureResolution(index); }

    // Pages (0-based) whose whole picture showed nothing a barcode could be
    // when they were scanned: no crop of them needs a barcode check.
    void noteNoSymbols(int index) const;
    bool holdsNoSymbols(int index) const;

    // Reads of a crop's barcodes made ahead of need, while its page is still
    // being scanned, so that a label's check finds its source already read.
    // They run on a pool given by whoever keeps the document open (none: no
    // read is made ahead), for at most `maxReadsAhead` crops of a document.
    struct AheadRead {
        bool made = false;                    // false: stopped or failed, read it again
        std::optional<QSet<QString>> payloads; // none: nothing a barcode could be
    };
    using Ahead = std::shared_future<AheadRead>;
    static constexpr int maxReadsAhead = 4;
    void readAheadOn(QThreadPool* pool) { m_aheadPool = pool; }
    QThreadPool* aheadPool() const { return m_aheadPool; }
    // The promise of a crop's read, the flag that tells the read it is no
    // longer wanted, and the one the read sets as it begins (it doesn't
    // begin when that is set already): given when none is kept for the crop
    // and the budget allows one more; the promise's future is kept.
    struct Reserved {
        std::promise<AheadRead> promise;
        std::shared_ptr<std::atomic<bool>> dropped;
        std::shared_ptr<std::atomic<bool>> begun;
    };
    std::optional<Reserved> reserveAhead(int index, const QRectF& crop) const;
    std::optional<Ahead> ahead(int index, const QRectF& crop) const;
    // The read kept for a crop, for a check to wait for: none when none is
    // kept, or when no thread has begun it (the pool's threads busy, or one
    // that couldn't be started): that read is dropped, never to begin, and
    // the check reads the crop itself rather than wait for a thread.
    std::optional<Ahead> awaitAhead(int index, const QRectF& crop) const;
    // Once a page's labels are known, the reads of its other crops give up
    // (a drawing at its next step) and are no longer given out.
    void keepAheadOnly(int index, const QList<QRectF>& crops) const;
    // The same for every read, and none is made from now on.
    void stopReadingAhead() const;

private:
    std::shared_ptr<FaithfulPDF> m_pdf;
    mutable QMutex m_pictureLock; // held while the picture is drawn
    mutable int m_pictureIndex = -1;
    mutable std::shared_ptr<const PagePicture> m_picture;
    mutable QMutex m_noSymbolsLock;
    mutable QSet<int> m_noSymbols;
    QThreadPool* m_aheadPool = nullptr;
    struct KeptAhead {
        int index;
        QRectF crop;
        Ahead read;
        std::shared_ptr<std::atomic<bool>> dropped;
        std::shared_ptr<std::atomic<bool>> begun;
    };
    mutable QMutex m_aheadLock;
    mutable std::vector<KeptAhead> m_ahead;
    mutable int m_aheadMade = 0;
    mutable bool m_aheadStopped = false;
};

namespace ShippingRenderer {

// Grey bitmaps above this many pixels are not made.
inline constexpr double maxPixels = 60'000'000;

QSizeF size(const ShippingSourcePage& page);
// The upright page at the origin of the canvas's current space.
bool drawPDFPage(const ShippingSourcePage& page, Canvas& canvas, bool antialias = true);
// One printable label page of the label size (turned sideways when the
// settings say so): white page, calibration, sideways turn and nudge, white
// label, the crop fitted into it.
bool drawPage(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const LabelSize& size,
              const PrintSettings& settings, Canvas& canvas, const Calibration& calibration, bool antialias = true);
// The crop fitted into a target at the origin, on white.
bool draw(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const QSizeF& target, Canvas& canvas,
          bool antialias = true);
// The page's size when printed with these settings: the label, or turned.
QSizeF printedPageSize(const LabelSize& size, const PrintSettings& settings);
// Calibration then sideways turn and nudge, label points to page points.
QTransform printTransform(const LabelSize& size, const PrintSettings& settings, const Calibration& calibration);

// The resolution labels are checked and printed at: the printer's, 72 at least.
inline int printResolution(std::int64_t dpi)
{
    return dpi < 72 ? 72 : dpi > 1'000'000 ? 1'000'000 : int(dpi);
}
// The printer's page of a label: the label picture at the print resolution
// without antialiasing (the very picture the barcode check reads), placed at
// the label's exact size with the calibration, sideways turn and nudge, on a
// white page. False when the page or the picture can't be drawn.
bool drawPrinterPage(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn, const LabelSize& size,
                     const PrintSettings& settings, Canvas& canvas, const Calibration& calibration);
// The printer's page of a label picture made as drawPrinterPage makes it (a
// blank page for none); false for none.
bool placePrinterPicture(const std::optional<QImage>& picture, const LabelSize& size, const PrintSettings& settings,
                         Canvas& canvas, const Calibration& calibration);
std::optional<QImage> pageImage(const ShippingSourcePage& page, double dpi);
std::optional<QImage> cropImage(const ShippingSourcePage& page, const QRectF& crop, double dpi);
// The same, given up (none) once `abort` says so.
std::optional<QImage> cropImage(const ShippingSourcePage& page, const QRectF& crop, double dpi,
                                const std::function<bool()>& abort);
// The crop fitted into a label of `size`; without antialiasing, a page that
// is one picture comes as the printer's dots, black or white.
std::optional<QImage> labelImage(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn,
                                 const QSizeF& size, double dpi, bool antialias);

} // namespace ShippingRenderer

} // namespace VodudAde
