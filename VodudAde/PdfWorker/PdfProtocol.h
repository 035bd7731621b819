#pragma once
// What the application and the PDF worker process say to each other. Every
// message is one frame: four bytes of big-endian length, then that many bytes
// of CBOR holding one map. A request names its operation in "op"; an answer
// holds "ok" with the result's keys, or "failed" saying what went wrong.
//
// The worker trusts nothing it reads here either: a request that doesn't
// decode is answered "failed" and the worker goes on reading.
#include "Output/PDFFindings.h"
#include "Output/ShippingItem.h"
#include "Output/ShippingOptions.h"
#include "Model/LabelTemplate.h"
#include "Shipping/ConversionCheck.h"
#include "Shipping/ShippingDetector.h"

#include <QByteArray>
#include <QCborMap>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <expected>
#include <optional>
#include <variant>

namespace VodudAde::PdfProtocol {

// A request carries at most the input PDF (whose own cap is 256 MB); an
// answer at most a converted PDF or a grey picture of ShippingRenderer's cap.
inline constexpr quint32 maxRequestBytes = quint32(300) << 20;
inline constexpr quint32 maxAnswerBytes = quint32(1) << 30;
inline constexpr int headerBytes = 4;
// How the worker ends, answering nothing, when a request ran out of memory:
// what the libraries had allocated for it may never come back (they don't
// all let go of it when their work is given up), so a fresh worker takes
// the next request.
inline constexpr int outOfMemoryExit = 75;

// The frame of one message.
QByteArray frame(const QCborMap& message);
// The length a frame header announces; none above `maxBytes`.
std::optional<quint32> frameLength(const char (&header)[headerBytes], quint32 maxBytes);
// A frame's body as the map it must be.
std::expected<QCborMap, QString> body(const QByteArray& bytes);

// ---- Requests ----

// Parses and keeps the document; every request below but the byte tests
// works on the document kept.
struct Open {
    QByteArray data;
};
// The detector's reading of one page (0-based).
struct Analyze {
    int page = 0;
    ShippingPreset preset = ShippingPreset::automatic;
};
struct Findings {
    int page = 0;
};
struct Check {
    int page = 0;
    QRectF crop;
    QuarterTurn turn = QuarterTurn::none;
    QSizeF size;
    qint64 dpi = 203;
};
// A grey picture: the upright page, a crop of it, a crop fitted into a
// label, or the page's crop box as it lies (unturned).
struct Picture {
    enum class Kind { page, crop, label, box };
    Kind kind = Kind::page;
    int page = 0;
    QRectF crop;
    QuarterTurn turn = QuarterTurn::none;
    QSizeF size;
    double dpi = 72;
    bool antialias = true;
};
// The job saved as one PDF, and the pages of it whose text is lost. With a
// time (milliseconds of the worker's processor time, 0 for none) labels are taken
// in turn while it lasts, and the answer says how many made it.
struct Convert {
    QList<ShippingItem> items;
    ShippingOptions options;
    std::optional<LabelTemplate> sticker;
    qint64 milliseconds = 0;
};
// Every page drawn through the vector path, each on a page of its visible box.
struct Vectors {};
// The encryption entries and the text-lost pages of bytes.
struct Inspect {
    QByteArray data;
};
// Whether bytes look like a shipping label, without keeping them.
struct QuickTest {
    QByteArray data;
};

using Request = std::variant<Open, Analyze, Findings, Check, Picture, Convert, Vectors, Inspect, QuickTest>;

QCborMap encode(const Request& request);
std::expected<Request, QString> decode(const QCborMap& message);

// ---- Answers ----

// Why a request has no result; after each but `request` and `noDocument`
// the document stays usable. `page`: the work of one page threw (a library
// gave up); `tooComplex`: the page needed more memory than the worker may
// have; `tooLarge`: the picture asked for would be too large to make;
// `notDrawn`: the drawing of a page was given up (a pending redaction, a
// page the renderer refused or stopped on).
enum class Failed { request, noDocument, page, tooComplex, tooLarge, notDrawn };
QCborMap failed(Failed why);
QCborMap ok(QCborMap values = {});
// The failure an answer reports; none for "ok".
std::optional<Failed> failure(const QCborMap& answer);

// Values in answers, each with its reading back; reading fails on anything
// but what writing makes.
QCborValue encode(const QRectF& rect);
QCborValue encode(const QSizeF& size);
std::optional<QSizeF> sizeFrom(const QCborValue& value);
std::optional<QRectF> rectFrom(const QCborValue& value);
// A picture travels after its answer's frame as the grey bitmap's own bytes
// (`sizeInBytes()` of them, rows padded as QImage pads them), not inside the
// CBOR: copying a page's 8 MB through CBOR cost as much as drawing it. The
// answer holds its header.
QImage greyPicture(const QImage& image);
QCborValue pictureHeader(const QImage& grey);
// The blank bitmap a header announces, to read the bytes into; none for a
// header that writing doesn't make.
std::optional<QImage> pictureFor(const QCborValue& header);
QCborValue encode(const QList<int>& numbers);
std::optional<QList<int>> numbersFrom(const QCborValue& value);
QCborValue encode(const ShippingDetector::PageResult& result);
std::optional<ShippingDetector::PageResult> pageResultFrom(const QCborValue& value);
QCborValue encode(const PageFindings& findings);
std::optional<PageFindings> pageFindingsFrom(const QCborValue& value);
QCborValue encode(const ConversionCheck& check);
std::optional<ConversionCheck> checkFrom(const QCborValue& value);

} // namespace VodudAde::PdfProtocol
