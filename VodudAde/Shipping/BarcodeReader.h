#pragma once
// Reads the barcodes on a grey picture of a page or a converted label, for
// finding and turning labels and for proving a converted label still scans.
#include <QImage>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QList>
#include <optional>

namespace VodudAde {

struct FoundBarcode {
    QString payload;   // never empty
    QString symbology; // the reader's name for it ("Code128", "QRCode", …)
    QRectF box;        // fractions of the picture, origin lower left, y up
    double degrees = 0; // bottom edge's angle, counter-clockwise, −180 … 180
    bool isLinear = true;

    bool operator==(const FoundBarcode& other) const;
};

size_t qHash(const FoundBarcode& barcode, size_t seed = 0);

namespace BarcodeReader {

// At most this many symbols are taken from one picture.
inline constexpr int maxSymbols = 32;

// The barcodes on the picture in the order they were found; the same payload
// found again where it overlaps an earlier box counts once. Every symbol is
// looked for thoroughly.
QList<FoundBarcode> read(const QImage& image);

// How `payloads` looks for the symbols. The last search, the one that finds
// nothing more, is always thorough; `quickStart` first looks for the first
// symbol quickly, which finds a clearly printed one in a fraction of the time
// and only falls back to the thorough search when it finds nothing.
enum class Search { thorough, quickStart };
// The payloads; the empty set for no picture.
QSet<QString> payloads(const std::optional<QImage>& image, Search search = Search::thorough);
// When quick searches alone find every payload of `wanted` (not empty), the
// payloads found by then; they stop as soon as they have them all. None when a
// quick search finds nothing first.
std::optional<QSet<QString>> quickPayloads(const QImage& image, const QSet<QString>& wanted);

// Whether a grey picture at `dpi` shows ink a barcode could be, so that a
// picture without any needs no search at all: a run of bars (six strokes
// side by side, upright or on their side, each taller than the letters of
// 12 pt text and none more than 8 pt from the next) or a module grid (a
// square wider than a line of 12 pt text is high, with ink in every row and
// column, two strokes or more across half of them, and a third of it dark).
// Text set with some leading, rules and frames are neither; bold or large
// type, tightly set text and shading may be, and are searched as before.
inline constexpr double barHeight = 10, barGap = 8, gridSide = 14; // points
inline constexpr int barCount = 6;
bool mayHoldSymbols(const QImage& image, double dpi);
// Whether the picture shows bars as a barcode prints them, not as bold type
// or shading make them: runs of bars as above, but either fourteen of them
// (the shortest tracking barcode has twice as many, heavy capitals at most
// about nine in a row) or six taller than the capitals of a heading (a
// blurred barcode's bars run together, but stay as tall). What shows them
// where nothing reads looks like a label whose barcode doesn't read; a
// packing slip's heading doesn't.
inline constexpr int barcodeBarCount = 14;
inline constexpr double barcodeBarHeight = 24; // points
bool showsBarcodeBars(const QImage& image, double dpi);

} // namespace BarcodeReader

} // namespace VodudAde
