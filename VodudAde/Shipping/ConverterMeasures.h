#pragma once
// The converter's measures in one place: the sizes a label can have, the
// distances that group ink into a label or part labels, and the sizes below
// which a label counts as printed too small, each with its reason. The
// finder, its check of each page and the job's notes read them here, so a
// cut-off changes once for all three. Lengths are in page points (1/72 in)
// unless a name says otherwise. The check of a printed result keeps its own
// numbers: it must not share the finder's rules.

namespace VodudAde::ConverterMeasures {

// --- Label sizes ---------------------------------------------------------

// The label every site prints: 4 × 6 in.
inline constexpr double labelWidth = 288;
inline constexpr double labelLength = 432;

// The largest ink one label can be, and the largest page still taken for a
// single label: 4.6 × 6.6 in either way round, a 4 × 6 in label with the
// margins and frames some sites draw round it.
inline constexpr double largestLabelShorter = 331.2;
inline constexpr double largestLabelLonger = 475.2;

// A strip label (a narrow receipt-printer label): up to 2.5 × 7.5 in.
inline constexpr double largestStripShorter = 180;
inline constexpr double largestStripLonger = 540;

// --- Printed too small ---------------------------------------------------
// Not one cut-off but several, each the answer to its own question, from the
// largest down: which words the note of a label not converted chooses, where
// the finder stops asking an unread area to show bars, which label-sized
// blocks the page's check names although they count as labels, below which
// ink is no label to convert at all, and the smallest block the check still
// names as a label printed small. A converted label shrunk to a speck is the
// conversion check's own question, last.

// Under three quarters of 6 in along, a label that wasn't converted is
// printed too small for its barcode to read (the note says so), rather than
// an area whose barcode failed at full size.
inline constexpr double tooSmallToRead = 324;

// At half its size or less a label's bars print short and run together: an
// area that small where nothing reads looks like a label whether or not its
// bars show as a barcode prints them.
inline constexpr double halfSizeLabel = labelLength / 2;

// A label printed at a quarter to a third of its size, under three eighths
// of 6 in along, may be large enough to count as a label and still be too
// small for the finder to crop: the page's check names it as not converted.
inline constexpr double tooSmallForTheFinder = 162;

// The smallest ink still converted as a label: a 4 × 6 in label printed at
// a quarter of its size is still one, an inch and more across, not far from
// an inch and a quarter along. Smaller, the note says it is printed too
// small to convert.
inline constexpr double smallestLabelShorter = 72;
inline constexpr double smallestLabelLonger = 86;

// A block smaller than a label but shaped like one (not squeezed): half an
// inch by three quarters and more, its long side at most this many times its
// short one. Such a block with marks a barcode could be is a label printed
// small, never a label's own part (a barcode's block is long and thin).
inline constexpr double smallLabelShorter = 36;
inline constexpr double smallLabelLonger = 54;
inline constexpr double squeezedBeyond = 2.2;
// A strip label, 2.25 × 7 in, is a little over three times as long as it is
// wide: a block longer than this many times its width is a line or a
// barcode's block, no label.
inline constexpr double stripBeyond = 3.5;

// A converted label whose own drawing spans less than this fraction of the
// label both ways (a page hundreds of inches wide, scaled whole) is a speck
// that neither a printer nor a scanner can use. Its drawing is its largest
// block of ink, each block reaching `speckGap` for the next (a fifth of an
// inch between blocks, both reaching): a page's corner marks, shrunk with
// the rest, stay apart.
inline constexpr double speckBelow = 1.0 / 4;
inline constexpr double speckGap = 7.2;

// --- Grouping and parting ink --------------------------------------------
// The gaps below are how far ink reaches for more ink when a page's map is
// grouped into blocks (`InkMap::regions`); two blocks whose reaches meet join.

// One label's blocks: the lines of an address and its barcode join, labels
// on a sheet set farther apart don't.
inline constexpr double blockGap = 14;

// Closer than a label's blocks: labels set a little apart on a sheet stay
// apart, while each label's lines still join.
inline constexpr double partGap = 7;

// Lines and words, which a crop's edge must not run through.
inline constexpr double wordGap = 2;

// A crop stands this far off its ink, so a hairline at its edge prints.
inline constexpr double cropMargin = 3;

// The narrowest band of blank paper that parts two labels wherever a blank
// band is looked for: wider than the spaces between a barcode's bars.
inline constexpr double narrowestBand = 9;

// The narrowest band of blank paper that can part two labels known apart by
// what each side holds: framed labels 8 pt apart leave little more between
// their frames.
inline constexpr double narrowestGap = 4;

// Farther than a label is long, blocks of ink are no longer one label's.
// Nearer, what they make together decides (a label's size, nothing but
// white between, no other label's barcode), not the white alone: a sparse
// label may leave three inches between its address and its barcode.
inline constexpr double farthestBlock = largestLabelLonger;

// Three lines of small print, with their leading: the deepest block that
// joins a label from around it (a last line set apart).
inline constexpr double fewLines = 36;

// A label holds its address once its ink reaches farther than this beyond
// its barcodes towards its top: farther than a 2D code standing above its
// bars with the white before it (56 and 8 pt at full size), which may not
// read. Short of that, a frameless label's address may still stand apart.
inline constexpr double addressBeyondCodes = 72;

// A block that may be a frameless label's barcode, standing apart from its
// address: a bar's height across and a short barcode's length along.
inline constexpr double barcodeBlockShorter = 12;
inline constexpr double barcodeBlockLonger = 40;

// Labels whose tops lie within this of each other stand in one row, read
// left to right.
inline constexpr double sameRow = 24;

// Ink with no barcode this large both ways (an inch and a half) is kept as
// something else on the page (a packing slip, instructions).
inline constexpr double leastOther = 108;

// Ink outside a preset's region this large both ways (two inches) is kept
// as something else on the page; less is a page's margin print.
inline constexpr double leastOtherOutsidePreset = 144;

// A little more than one pixel of the ink map (1.44 pt at 50 dpi): a bridge
// between two blocks is drawn from their outermost pixels, so its ends are
// this much inside them; a word within this of a crop lies inside it.
inline constexpr double mapPixel = 1.5;

// --- Cut lines -----------------------------------------------------------

// A dashed line runs at least this far (3 in, and at least two fifths of the
// page) to be a line to cut along: it parts labels at least as wide as a
// label's short side; a shorter row of dashes is a label's own print.
inline constexpr double shortestCutLine = 216;

// A cut line's dashes are at most half an inch long; longer runs of ink are
// a rule or a frame, not dashes.
inline constexpr double longestDash = 36;

// A cut line is masked this far beyond its ends: its last dashes may stop
// short of the labels' corners, where ink would otherwise join the labels on
// either side round its end.
inline constexpr double cutLineOverhang = 54;

// --- Shapes --------------------------------------------------------------

// An area wider than high by more than a twentieth lies on its side: a
// square one stays as it is.
inline constexpr double sidewaysBeyond = 1.05;

// Another barcode is as long as the main one, as labels on a sheet print
// theirs, from this fraction of its length.
inline constexpr double asLongAsMain = 0.8;

// Bars less than this many times as long as they are tall (a short code on
// a narrow label) don't tell by their shape which way they lie: the way the
// code reads does.
inline constexpr double squareBarsBelow = 1.25;

// A tracking number has at least this many characters: shorter linear codes
// on a label are routing, postal or reference codes, which tell no label
// from another across white.
inline constexpr int shortestTracking = 10;

// A frame's line is inked along this share of its length: unbroken but for
// a speck.
inline constexpr double frameInked = 0.95;

// --- Ink ------------------------------------------------------------------

// Anything darker than the paper counts as printed when a converted label's
// drawing is measured (grey levels of 255): a label printed pale is still the
// label.
inline constexpr int paleInkBelow = 248;

// --- Resolutions ---------------------------------------------------------

// The page's picture, read for barcodes: a label-sized page at 200 dpi (its
// barcodes print at their own size), a sheet at 150 dpi.
inline constexpr double labelPageDPI = 200;
inline constexpr double sheetPageDPI = 150;

// A label printed small, looked at closer for its bars, is drawn as large as
// the page's picture draws a full-size label, but no finer than this: a
// label at a sixth of its size still shows bars a point apart, and the
// drawing stays a few million pixels.
inline constexpr double closestLook = 1200;

// The coarse map of a page's ink, in dots per inch: a fiftieth of an inch
// still shows a hairline, and a page maps in a few milliseconds.
inline constexpr double inkMapDPI = 50;

// The quick test of a new download in a watched folder: a label PDF has few
// pages (a bulk order's at most this many), pages no longer than 14.5 in
// (legal paper), and a barcode of this many characters or more on its first
// page or two (a tracking number; shorter ones are prices and stock codes).
// Its pages are glanced at coarsely: a label-sized one at 150 dpi, a sheet at
// 100 dpi, enough for a tracking barcode printed at full size.
inline constexpr int quickTestPages = 50;
inline constexpr int quickTestPagesRead = 2;
inline constexpr double quickTestLongest = 1044;
inline constexpr int quickTestPayload = 8;
inline constexpr double quickTestLabelDPI = 150;
inline constexpr double quickTestSheetDPI = 100;

} // namespace VodudAde::ConverterMeasures
