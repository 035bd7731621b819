#include "PackingSlips/PackingSlipRenderer.h"

#include "Output/PdfPages.h"
#include "Render/LabelRenderer.h"
#include "Render/TextFit.h"

#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace VodudAde::PackingSlipRenderer {

namespace {

// Every measure of a slip page is a multiple of the paper's base size c.
struct Geometry {
    double W, H, m, c;
    double L = 1.35 * c; // line height
    double r = 1.55 * c; // table row height
    double T = H - m;    // top of the writing area
    double R = W - m;    // its right edge

    explicit Geometry(PackingSlipPaper paper)
        : W(size(paper).width()), H(size(paper).height()), m(paper == PackingSlipPaper::fourBySix ? 14 : 40),
          c(paper == PackingSlipPaper::fourBySix ? 8.5 : 11)
    {
    }
};

struct SlipFonts {
    TextFont regular, bold, heavy, small;
    explicit SlipFonts(double c)
        : regular(TextFit::font(c, FontWeight::regular)), bold(TextFit::font(c, FontWeight::bold)),
          heavy(TextFit::font(1.5 * c, FontWeight::heavy)), small(TextFit::font(0.85 * c, FontWeight::regular))
    {
    }
};

const QString ellipsis = QStringLiteral("…");

// Grapheme boundaries of a text, found only as far as they are asked for, so
// that a very long cell costs no more than the part that can show.
class Graphemes {
public:
    explicit Graphemes(const QString& text) : m_finder(QTextBoundaryFinder::Grapheme, text), m_size(text.size()) {}

    // The end (in UTF-16 units) of the first `count` graphemes; the text's
    // size when it has fewer.
    qsizetype end(qsizetype count)
    {
        while (qsizetype(m_ends.size()) < count && !m_done) {
            const qsizetype next = m_finder.toNextBoundary();
            if (next < 0)
                m_done = true;
            else if (next > 0)
                m_ends.append(next);
        }
        return count <= 0 ? 0 : count <= qsizetype(m_ends.size()) ? m_ends[count - 1] : m_size;
    }
    // Whether the text has at most `count` graphemes.
    bool atMost(qsizetype count)
    {
        end(count + 1);
        return qsizetype(m_ends.size()) <= count;
    }

private:
    QTextBoundaryFinder m_finder;
    qsizetype m_size;
    QList<qsizetype> m_ends;
    bool m_done = false;
};

// One line of text no wider than `available`: the whole text when it fits,
// else the longest grapheme prefix that fits with "…" after it, else (when
// not even "…" fits) the whole text. Line breaks inside a cell read as spaces.
TextLine fittedLine(QString text, const TextFont& font, double available)
{
    for (QChar& ch : text) {
        if (ch == u'\n' || ch == u'\r' || ch == QChar(0x2028) || ch == QChar(0x2029) || ch == QChar(0x85))
            ch = u' ';
    }
    // Widen a prefix until it no longer fits, so a long text is never
    // measured whole; prefixes of a text never get narrower.
    Graphemes graphemes(text);
    qsizetype tooLong = -1;
    for (qsizetype count = 16;; count *= 2) {
        if (graphemes.atMost(count)) {
            if (font.width(text) <= available)
                return LabelRenderer::makeLine(text, font);
            tooLong = count;
            break;
        }
        if (font.width(text.left(graphemes.end(count))) > available) {
            tooLong = count;
            break;
        }
    }
    if (font.width(ellipsis) > available)
        return LabelRenderer::makeLine(text, font);
    // The prefix of `lo` graphemes fits with "…"; that of `hi` does not.
    qsizetype lo = 0, hi = tooLong;
    while (hi - lo > 1) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (font.width(text.left(graphemes.end(mid)) + ellipsis) <= available)
            lo = mid;
        else
            hi = mid;
    }
    return LabelRenderer::makeLine(text.left(graphemes.end(lo)) + ellipsis, font);
}

enum class Flush { left, right };

// Draws one line of text starting (or, flush right, ending) at x. A place
// of 1 point or less takes no text.
void drawText(Canvas& canvas, const QString& text, const TextFont& font, double x, double baseline,
              double available, Flush flush = Flush::left)
{
    if (!(available > 1))
        return;
    const TextLine line = fittedLine(text, font, available);
    canvas.drawLine(line, QPointF(flush == Flush::right ? x - line.width() : x, baseline));
}

void rule(Canvas& canvas, const Geometry& g, double y, double width)
{
    canvas.setLineWidth(width);
    canvas.strokeLine(QPointF(g.m, y), QPointF(g.R, y));
}

double firstHead(const PackingSlip& slip, const PackingSlipDesign& design, const QImage& logo, const Geometry& g,
                 const SlipFonts& f, Canvas& canvas)
{
    const double c = g.c, m = g.m, T = g.T, R = g.R, L = g.L;
    double x0 = m;
    if (!logo.isNull() && logo.width() >= 1 && logo.height() >= 1) {
        const double boxHeight = 3.6 * c;
        const double boxWidth = std::min(0.4 * g.W, logo.width() * boxHeight / logo.height());
        const double scale = std::min(boxWidth / logo.width(), boxHeight / logo.height());
        const double w = logo.width() * scale, h = logo.height() * scale;
        canvas.save();
        canvas.setSmoothImages(true);
        canvas.drawImage(logo, QRectF(m, T - boxHeight + (boxHeight - h) / 2, w, h));
        canvas.restore();
        x0 = m + boxWidth + c;
    }
    const TextLine title = LabelRenderer::makeLine(QStringLiteral("PACKING SLIP"), f.bold);
    const double w = title.width();
    canvas.drawLine(title, QPointF(R - w, T - c));
    if (!design.shopName.isEmpty())
        drawText(canvas, design.shopName, f.heavy, x0, T - 2.3 * c, (R - w) - c - x0);

    double y = T - 4.4 * c;
    rule(canvas, g, y + 0.4 * c, 0.75);
    y -= L;
    drawText(canvas, slip.order.isEmpty() ? QStringLiteral("Order") : QStringLiteral("Order ") + slip.order, f.bold,
             m, y, R - m);
    y -= L;
    if (!slip.date.isEmpty())
        drawText(canvas, QStringLiteral("Date: ") + slip.date, f.regular, m, y, R - m);

    QStringList shipTo;
    if (design.showAddress) {
        shipTo << slip.buyer << slip.address.mid(0, 5);
        shipTo.removeAll(QString());
    } else if (!slip.buyer.isEmpty()) {
        shipTo << slip.buyer;
    }
    y -= 0.6 * c;
    if (!shipTo.isEmpty()) {
        y -= L;
        drawText(canvas, QStringLiteral("Ship to"), f.small, m, y, R - m);
        for (qsizetype i = 0; i < shipTo.size(); ++i) {
            y -= L;
            drawText(canvas, shipTo[i], i == 0 ? f.bold : f.regular, m, y, R - m);
        }
        y -= 0.6 * c;
    }
    return y;
}

double continuedHead(const PackingSlip& slip, const Geometry& g, const SlipFonts& f, Canvas& canvas)
{
    const QString title = slip.order.isEmpty() ? QStringLiteral("Packing slip, continued")
                                               : QStringLiteral("Order ") + slip.order + QStringLiteral(", continued");
    drawText(canvas, title, f.bold, g.m, g.T - g.L, g.R - g.m);
    return g.T - g.L - (g.L + g.c);
}

void itemTable(const PackingSlip& slip, ItemRange range, const PackingSlipDesign& design, double top,
               const Geometry& g, const SlipFonts& f, Canvas& canvas)
{
    const double c = g.c, m = g.m, R = g.R, r = g.r;
    // The columns follow the whole slip, so every page of it has the same.
    const bool showSKU = std::any_of(slip.items.begin(), slip.items.end(),
                                     [](const PackingSlipItem& item) { return !item.sku.isEmpty(); });
    const double S = showSKU ? 0.26 * (R - m) : 0;
    const double G = showSKU ? c : 0;
    const double P = design.showPrices ? 6.5 * c : 0;
    const double I = (R - P - S) - (m + 3 * c) - G;

    const double h = top - 0.75 * r;
    drawText(canvas, QStringLiteral("Qty"), f.bold, m, h, 3 * c);
    drawText(canvas, QStringLiteral("Item"), f.bold, m + 3 * c, h, I);
    if (showSKU)
        drawText(canvas, QStringLiteral("SKU"), f.bold, R - P - S, h, S);
    if (design.showPrices)
        drawText(canvas, QStringLiteral("Price"), f.bold, R, h, P, Flush::right);
    rule(canvas, g, h - 0.45 * c, 0.75);

    double y = h - 0.25 * r;
    for (qsizetype i = range.begin; i < range.end; ++i) {
        const PackingSlipItem& item = slip.items[i];
        y -= r;
        const double baseline = y + 0.45 * c;
        drawText(canvas, QString::number(item.quantity), f.regular, m, baseline, 3 * c);
        if (!item.title.isEmpty())
            drawText(canvas, item.title, f.regular, m + 3 * c, baseline, I);
        if (showSKU && !item.sku.isEmpty())
            drawText(canvas, item.sku, f.small, R - P - S, baseline, S);
        if (design.showPrices && !item.price.isEmpty())
            drawText(canvas, item.price, f.regular, R, baseline, P, Flush::right);
        rule(canvas, g, y, 0.25);
    }
}

void foot(const PackingSlip& slip, qsizetype page, qsizetype pageCount, const PackingSlipDesign& design,
          const Geometry& g, const SlipFonts& f, Canvas& canvas)
{
    const double c = g.c, m = g.m, L = g.L, R = g.R;
    if (pageCount >= 2)
        drawText(canvas, QStringLiteral("Page %1 of %2").arg(page + 1).arg(pageCount), f.small, m, m + 0.4 * c,
                 R - m);
    if (page != pageCount - 1)
        return;
    const QList<TextLine> note = TextFit::lines(design.thankYou, f.regular, R - m).mid(0, 4);
    double Y = m + 0.4 * c + L + double(note.size()) * L;
    drawText(canvas, itemCountText(slip.itemCount()), f.bold, m, Y + 0.2 * L, R - m);
    for (const TextLine& line : note) {
        Y -= L;
        canvas.drawLine(line, QPointF(m, Y + 0.2 * L));
    }
}

} // namespace

qsizetype rowsPerPage(const PackingSlip& slip, const PackingSlipDesign& design, bool firstPage)
{
    const Geometry g(design.paper);
    const double c = g.c, L = g.L, r = g.r;
    double reserve = 2 * L + c;
    if (firstPage) {
        // Logo band 3.6c, gap 0.8c, order and date lines, gap 0.6c; then the
        // "Ship to" caption and the buyer line even when they stay empty,
        // so the estimate errs on the side of fewer rows.
        reserve = 7.7 * c;
        if (design.showAddress)
            reserve += 0.6 * c + double(std::min<qsizetype>(slip.address.size(), 5) + 2) * L;
        else if (!slip.buyer.isEmpty())
            reserve += 2 * L + 0.6 * c;
    }
    // The foot (page number, item count, four note lines) is kept free on every page.
    const double rows = (g.H - 2 * g.m - (reserve + r) - (6 * L + c)) / r;
    return rows < 2 ? 1 : qsizetype(rows);
}

QList<ItemRange> pages(const PackingSlip& slip, const PackingSlipDesign& design)
{
    const qsizetype n = slip.items.size();
    QList<ItemRange> ranges{{0, std::min(rowsPerPage(slip, design, true), n)}};
    const qsizetype continued = rowsPerPage(slip, design, false);
    while (ranges.last().end < n) {
        const qsizetype begin = ranges.last().end;
        ranges.append({begin, std::min(begin + continued, n)});
    }
    return ranges;
}

QList<PageRef> pageList(const QList<PackingSlip>& slips, const PackingSlipDesign& design)
{
    QList<PageRef> list;
    for (qsizetype s = 0; s < slips.size(); ++s) {
        const qsizetype count = pages(slips[s], design).size();
        for (qsizetype p = 0; p < count; ++p)
            list.append({s, p});
    }
    return list;
}

void draw(const PackingSlip& slip, qsizetype page, const PackingSlipDesign& design, const QImage& logo,
          Canvas& canvas)
{
    const QList<ItemRange> ranges = pages(slip, design);
    if (page < 0 || page >= ranges.size())
        return;
    const Geometry g(design.paper);
    canvas.save();
    canvas.setFill(Qt::white);
    canvas.fillRect(QRectF(0, 0, g.W, g.H));
    canvas.setFill(Qt::black);
    canvas.setStroke(Qt::black);
    const SlipFonts f(g.c);
    const double top = page == 0 ? firstHead(slip, design, logo, g, f, canvas) : continuedHead(slip, g, f, canvas);
    itemTable(slip, ranges[page], design, top, g, f, canvas);
    foot(slip, page, ranges.size(), design, g, f, canvas);
    canvas.restore();
}

std::optional<QImage> preview(const PackingSlip& slip, const PackingSlipDesign& design, const QImage& logo)
{
    const QSizeF page = size(design.paper);
    QImage bitmap(int(2 * page.width()), int(2 * page.height()), QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    if (!painter.isActive())
        return std::nullopt;
    {
        // The origin sits at the bitmap's bottom-left corner; a fraction of a
        // pixel cut from the page's height goes at the top.
        Canvas canvas(painter, QSizeF(bitmap.width() / 2.0, bitmap.height() / 2.0), 2.0);
        draw(slip, 0, design, logo, canvas);
    }
    painter.end();
    return bitmap;
}

std::expected<QByteArray, QString> pdf(const QList<PackingSlip>& slips, const PackingSlipDesign& design,
                                       const QImage& logo)
{
    if (slips.isEmpty())
        return QByteArray();
    const QList<PageRef> list = pageList(slips, design);
    auto made = PdfPages::make(size(design.paper), list.size(), [&](std::int64_t index, Canvas& canvas) {
        const PageRef& ref = list[qsizetype(index)];
        draw(slips[ref.slip], ref.page, design, logo, canvas);
    });
    if (!made)
        return std::unexpected(made.error().message);
    return *made;
}

QString itemCountText(std::int64_t count)
{
    return count == 1 ? QStringLiteral("1 item") : QString::number(count) + QStringLiteral(" items");
}

} // namespace VodudAde::PackingSlipRenderer
