#pragma once
// Fonts of label text and the largest size at which a text fits a box.
#include "Model/FieldStyles.h"
#include "Render/Canvas.h"

#include <QList>
#include <QSizeF>
#include <QString>

namespace VodudAde::TextFit {

// The smallest size any fitting returns, in points.
inline constexpr double minimumSize = 3;

// The part of `text` that can show in a box `width` wide with at most
// `maxLines` lines (one when it is 0 or less) at any size from minimumSize
// up: fitting and setting it give the same size and the same first lines as
// the whole text. A longer text never fits at more than minimumSize, and at
// that size a line holds at most width ÷ (narrowestAdvance × minimumSize)
// characters, so the part keeps the characters of one line more than can
// show, cut after a grapheme; and it ends after the line break that starts a
// line past the limit. No more lines than a page can hold at minimumSize are
// ever kept (maxPageSide). The text itself when it is short.
QString shownPart(const QString& text, double width, qint64 maxLines);

// The most characters a text set on at most `maxLines` lines can show on
// any label: what shownPart keeps of a longer text on the widest label.
qsizetype mostShown(qint64 maxLines);

// The part of `text` that can show on one line `width` wide when its line
// breaks show as spaces (a table cell): the characters shownPart keeps for
// one line, whatever breaks they hold, cut after a grapheme, so that eliding
// or measuring it gives what the whole text would. The text itself when it
// is short.
QString shownOnOneLine(const QString& text, double width);

// The narrowest advance of a character, as a share of the font size (the
// fonts in use draw none narrower than a tenth; only zero-width characters
// standing alone are narrower).
inline constexpr double narrowestAdvance = 0.05;

// The longest page side a label is drawn on (what a PDF page can hold).
inline constexpr double maxPageSide = 14400;

// The system font at `size` points in `weight`.
TextFont font(double size, FontWeight weight);

// Ascent plus descent, no leading.
double lineHeight(const TextFont& font);

// The typeset lines of `text`: paragraphs split at line breaks ("\r\n" is one),
// an empty paragraph taking one line; each line no wider than `width` where
// the word breaks allow.
QList<TextLine> lines(const QString& text, const TextFont& font, double width);

// The typographic width of the widest word (words split at spaces and line breaks).
double widestWord(const QString& text, const TextFont& font);

// Whether `text` fits `box` at `size`: no word wider than the box, no more
// lines than `maxLines` (one when it is 0 or less), and the lines' height within it.
bool fits(const QString& text, double size, FontWeight weight, QSizeF box, qint64 maxLines);

// The largest size found at which `text` fits `box`, at most `maxSize`; 3
// when nothing larger fits. Bisects 14 times below the first try.
double size(const QString& text, QSizeF box, FontWeight weight, qint64 maxLines, double maxSize);

} // namespace VodudAde::TextFit
