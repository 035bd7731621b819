/*
 * Finds the size at which a text fits a box and breaks it into lines. `size` bisects over `fits`,
 * which checks word widths, then line count, then height. `fits` has to count lines just as
 * `lines` sets them, or a chosen size would not hold when drawn. `shownPart` and its relatives cut
 * long texts beforehand, using a character bound worked out at `minimumSize`.
 */
#include "Render/TextFit.h"

#include "Core/Text.h"
#include "Model/LabelSize.h"

#include <QTextBoundaryFinder>
#include <cmath>

namespace VodudAde::TextFit {

namespace {

int qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::bold: return QFont::Bold;
    case FontWeight::heavy: return QFont::Black;
    }
    return QFont::Normal;
}

// The most characters a text `width` wide with `lines` lines can show at
// minimumSize, with those of one line more and one character beyond.
qint64 shownCharacters(double width, qint64 lines)
{
    // A width of 100 with one line gives 666 + 1 = 667 characters a line, and 2 × 667 + 1 = 1335
    // in total. The clamp keeps the count finite for huge widths.
    const double perLine = std::floor(std::clamp(width, 1.0, maxPageSide) / (narrowestAdvance * minimumSize)) + 1;
    return (lines + 1) * qint64(perLine) + 1;
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85);
}

} // namespace

TextFont font(double size, FontWeight weight)
{
    return TextFont(QString(), size, qtWeight(weight));
}

double lineHeight(const TextFont& font)
{
    return font.ascent() + font.descent();
}

QList<TextLine> lines(const QString& text, const TextFont& font, double width)
{
    QList<TextLine> result;
    for (QString paragraph : Text::lines(text)) {
        if (paragraph.isEmpty())
            paragraph = QStringLiteral(" "); // a blank line still takes a line
        result += Fonts::breakParagraph(paragraph, font, std::max(width, 1.0));
    }
    return result;
}

QString shownPart(const QString& text, double width, qint64 maxLines)
{
    static const qint64 pageLines =
        qint64(std::ceil(maxPageSide / lineHeight(font(minimumSize, FontWeight::regular))));
    const qint64 lines = std::clamp<qint64>(maxLines, 1, pageLines);
    const qint64 characters = shownCharacters(width, lines);
    // A grapheme rarely takes more than a few UTF-16 units: look no further
    // than eight a character, so a huge text is never scanned whole.
    const qsizetype window = qsizetype(std::min<qint64>(text.size(), 8 * characters));
    // The window test comes first, so lines are counted only in a text already known to be short.
    if (window == text.size() && text.size() <= characters && Text::lineCount(text) <= lines)
        return text;
    const QStringView head = QStringView(text).first(window);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head.data(), int(head.size()));
    qint64 seen = 0, breaks = 0;
    qsizetype end = 0;
    while (seen < characters) {
        const qsizetype next = finder.toNextBoundary();
        if (next <= 0)
            break;
        const QChar last = head[next - 1];
        end = next;
        ++seen;
        // "\r\n" is one grapheme ending in '\n', so it counts as one break. With two lines
        // allowed, "a\nb\nc" is cut to "a\nb\n". Other separators are not counted, which at most
        // keeps a longer part.
        if ((last == u'\n' || last == u'\r') && ++breaks >= lines)
            break;
    }
    if (end == window && end < text.size() && end > 0 && head[end - 1].isHighSurrogate())
        --end; // the window split a pair
    return text.first(end);
}

qsizetype mostShown(qint64 maxLines)
{
    static const double widest = LabelSize{maxPageSide, maxPageSide}.clamped().width;
    return qsizetype(shownCharacters(widest, std::max<qint64>(maxLines, 1)));
}

QString shownOnOneLine(const QString& text, double width)
{
    return Text::graphemePrefix(text, shownCharacters(width, 1));
}

double widestWord(const QString& text, const TextFont& font)
{
    double widest = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // Running one step past the end closes the last word. Separators in a row leave `i` equal
        // to `start` and measure nothing.
        if (i == text.size() || text[i] == u' ' || isLineBreak(text[i])) {
            if (i > start)
                widest = std::max(widest, font.width(text.mid(start, i - start)));
            start = i + 1;
        }
    }
    return widest;
}

bool fits(const QString& text, double size, FontWeight weight, QSizeF box, qint64 maxLines)
{
    const TextFont f = font(size, weight);
    const double width = box.width();
    if (widestWord(text, f) > width)
        return false;
    const qint64 limit = maxLines >= 1 ? maxLines : 1;
    const double lineWidth = std::max(width, 1.0);
    qsizetype count = 0;
    for (QString paragraph : Text::lines(text)) {
        // Blank paragraphs become a space as in `lines`, so both give them the same line.
        if (paragraph.isEmpty())
            paragraph = QStringLiteral(" ");
        // A paragraph clearly narrower than the width is one line; only the
        // others are typeset (the same breaking as `lines`).
        qsizetype end = paragraph.size();
        while (end > 0 && paragraph[end - 1].isSpace())
            --end;
        // The small margin sends borderline widths to the real line breaking instead of guessing
        // one line.
        if (f.width(paragraph.left(end)) < lineWidth - 1e-6)
            count += 1;
        else
            count += Fonts::countLines(paragraph, f, lineWidth);
        if (count > limit)
            return false;
    }
    // The slack absorbs rounding: `size` first tries the size whose single line is exactly as high
    // as the box.
    return box.height() + 0.01 >= lineHeight(f) * double(count);
}

double size(const QString& text, QSizeF box, FontWeight weight, qint64 maxLines, double maxSize)
{
    if (text.isEmpty() || box.width() <= 1 || box.height() <= 1)
        return minimumSize;
    const double reference = lineHeight(font(100, weight));
    // Line height is taken to grow in proportion to size. If it is 120 at size 100, a box 24 high
    // allows at most 20 points.
    const double heightLimit = box.height() / (reference / 100);
    double hi = std::min(heightLimit, maxSize);
    if (!(hi > minimumSize)) // NaN too
        return minimumSize;
    if (fits(text, hi, weight, box, maxLines))
        return hi;
    double lo = minimumSize;
    // `hi` is a size that failed, and `lo` is one that fitted or the untested minimum. Fourteen
    // halvings narrow a range of 3 to 400 to about 0.024 points, and returning `lo` avoids the
    // failed side.
    for (int step = 0; step < 14; ++step) {
        const double mid = (lo + hi) / 2;
        if (fits(text, mid, weight, box, maxLines))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

} // namespace VodudAde::TextFit
