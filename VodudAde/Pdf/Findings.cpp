// What a printed page would get wrong: the annotation survey, the words
// marks cover, the layer checks of a page, and each page's report.
#include "Pdf/FaithfulPDF.h"

#include "Pdf/ContentScan.h"
#include "Pdf/FormFields.h"
#include "Pdf/OwnAppearance.h"
#include "Pdf/PageBoxes.h"
#include "Pdf/PageRender.h"
#include "Pdf/PdfObjects.h"
#include "Pdf/PreparedPage.h"

#include <poppler-qt6.h>


namespace VodudAde {

namespace {

// Past this many coverage measurements on one page, a candidate counts as
// covering: a page packed with boxes must not stall every draw.
constexpr int maxCoverageMeasurements = 64;
// Share of a word's pixels a mark must hide before the word counts as covered. A word measured at
// 100 by 20 pixels has 2000 of them, so 1400 opaque ones are enough.
constexpr double coveredFraction = 0.7;
// Where a mark drawn over white and over black differs by no more than this
// (in 255), it hides what lies below; a blended highlight or a half-clear
// box lets the paper through and differs by far more.
constexpr int opaqueDifference = 23;

// Counts code points, not UTF-16 units, so a letter outside the basic plane, stored as a surrogate
// pair, adds one and not two.
int lettersAndDigits(const QString& text)
{
    int count = 0;
    for (char32_t c : text.toUcs4())
        if (QChar::isLetterOrNumber(c))
            ++count;
    return count;
}

// Joins two sources of layer risk: the object's own OC entry and whatever its resources reach. A
// risky OC is reported as content risk, because it governs what the object itself draws. The
// fallback stands in for resources the object lacks; pass null when there is nothing to inherit.
LayerStates::Risk objectRisk(LayerStates& layers, QPDFObjectHandle object, QPDFObjectHandle fallback)
{
    const LayerDrawing& drawing = LayerDrawing::measured();
    QPDFObjectHandle oc = pdfKey(object, "OC");
    const bool ocRisky = oc.isDictionary() && layers.isRisky(oc, drawing);
    QPDFObjectHandle own = pdfKey(object, "Resources");
    QPDFObjectHandle resources = own.isDictionary() ? own : QPDFObjectHandle::newNull();
    // An image draws without named resources, so it must not be charged with the risks of the
    // fallback. Other objects without a Resources dictionary take the fallback's.
    if (resources.isNull() && !pdfNameIs(object, "Subtype", "Image") && fallback.isDictionary())
        resources = fallback;
    if (resources.isNull())
        return {ocRisky, false};
    const LayerStates::Risk inner = layers.resourceRisk(resources, drawing);
    return {ocRisky || inner.content, inner.elsewhere};
}

// True for a form that has an XFA entry but an empty Fields list, so there are no ordinary fields
// to draw or check. An object that throws while being read counts as no such form.
bool xfaWithoutFields(QPDF& document)
{
    try {
        QPDFObjectHandle form = pdfKey(document.getRoot(), "AcroForm");
        if (!form.isDictionary() || pdfKey(form, "XFA").isNull())
            return false;
        return pdfElements(pdfKey(form, "Fields")).empty();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Surveys a page once and keeps the result. The measurement count restarts only when a survey
// really runs, because collect() may spend measurements through coversWords(). No lock is taken
// here; findings() holds lock_ when it calls.
const Collected& FaithfulPDF::collected(int index)
{
    auto it = collected_.find(index);
    if (it == collected_.end()) {
        coverageMeasurements_ = 0;
        it = collected_.emplace(index, collect(index)).first;
    }
    return it->second;
}

// Sorts each annotation of a page into a mark to draw, a count of what is left out, or nothing.
// The tests run from cheap to costly, and each one that settles the matter ends the turn, so a
// later test may rely on the earlier ones having passed. The list keeps the order of Annots.
Collected FaithfulPDF::collect(int index)
{
    Collected c;
    QPDFObjectHandle page = pageObject(index);
    if (!page.isDictionary())
        return c;
    const bool needs = needsAppearances();
    int surveyed = 0;
    for (QPDFObjectHandle annotation : pdfDictionaries(page, "Annots")) {
        // Annotations past the limit are counted as left out without being read, so the report
        // still tells of them while the work per page stays bounded.
        if (++surveyed > Marks::maxSurveyed) {
            ++c.leftOut;
            continue;
        }
        const auto subtype = pdfName(annotation, "Subtype");
        const auto rect = annotationRect(annotation);
        if (!subtype || !rect)
            continue;
        // Counted before the print verdict, so a link that puts nothing on paper is still in the
        // total. Only links that jump within a document count: those with a Dest or a GoTo action.
        if (*subtype == "Link" &&
            (!pdfKey(annotation, "Dest").isNull() || pdfNameIs(pdfKey(annotation, "A"), "S", "GoTo")))
            ++c.links;
        const PrintVerdict verdict = Marks::annotationInPrint(annotation, *subtype, layers_.get());
        if (verdict == PrintVerdict::never)
            continue;
        if (verdict == PrintVerdict::leftOut) {
            ++c.leftOut;
            continue;
        }
        // Each mark passes through here on its way to the list. An ifCovering mark is kept only
        // when it hides words, which may mean drawing it; a prints mark is kept without any
        // measuring.
        auto keep = [&](Mark mark) {
            if (verdict == PrintVerdict::ifCovering && !coversWords({mark}, index))
                return;
            c.list.append(std::move(mark));
        };
        QPDFObjectHandle appearance = Marks::normalAppearance(annotation);
        if (appearance.isNull()) {
            // Asked only when there is no stored appearance. A verdict other than nothing or own
            // falls through to the field, kit and simple look tests below.
            const ShapeVerdict shape = Marks::shapeVerdict(annotation, *subtype);
            if (shape == ShapeVerdict::nothing)
                continue;
            if (shape == ShapeVerdict::own) {
                if (auto look = OwnAppearance::make(annotation))
                    keep(Mark{Mark::Kind::own, annotation, *rect, std::move(look), *subtype});
                continue;
            }
        }
        // Stays empty for anything but a text field. The test for matches further down is then
        // false, so a button or choice field whose value can't be set is not drawn from its stored
        // look.
        std::optional<FormFields::FieldVerdict> field;
        if (*subtype == "Widget" && FormFields::inheritedName(annotation, "FT") == "Tx") {
            field = FormFields::fieldVerdict(annotation, page, appearance, needs);
            if (field == FormFields::FieldVerdict::secret) {
                // A secret field is never drawn, but it is reported only if it would have printed.
                c.secret = c.secret || verdict == PrintVerdict::prints;
                continue;
            }
            if (field == FormFields::FieldVerdict::unsure) {
                // An unsure field is not drawn. If it would have printed, its name goes into the
                // report, and when its stored look lies over words of the page, leaving it out
                // bares them, which uncovers records.
                if (verdict == PrintVerdict::prints) {
                    ++c.leftOut;
                    c.unsure.append(Marks::fieldName(annotation));
                    if (!appearance.isNull() && !wordRects(index, false, *rect).isEmpty())
                        c.uncovers = true;
                }
                continue;
            }
        }
        const KitVerdict kit = Marks::kitVerdict(annotation, *subtype, appearance);
        if (kit == KitVerdict::skip)
            continue;
        if (kit == KitVerdict::leftOut) {
            ++c.leftOut;
            continue;
        }
        // This has to come before the plain use of the stored appearance below, or a field whose
        // value viewers draw afresh would print its old look.
        if (Marks::drawnFromValue(annotation, *subtype, appearance, needs)) {
            // Viewers print what they make from the value; so do we, for
            // values we can set. A value we can't set prints through the
            // field's stored look when that look shows it; else the field is
            // left out, and when its look hides words of the page, leaving
            // it out uncovers them.
            if (Marks::valueCanBeDrawn(annotation)) {
                keep(Mark{Mark::Kind::field, annotation, *rect, std::nullopt, *subtype});
            } else if (field == FormFields::FieldVerdict::matches && !appearance.isNull()) {
                keep(Mark{Mark::Kind::stream, annotation, *rect, std::nullopt, *subtype});
            } else {
                ++c.leftOut;
                if (!appearance.isNull() && !Marks::neverCovers(*subtype) && !wordRects(index, false, *rect).isEmpty())
                    c.uncovers = true;
            }
            continue;
        }
        if (!appearance.isNull()) {
            keep(Mark{Mark::Kind::stream, annotation, *rect, std::nullopt, *subtype});
            continue;
        }
        if (auto look = Marks::simpleLook(annotation, *subtype)) {
            keep(Mark{Mark::Kind::own, annotation, *rect, std::move(look), *subtype});
            continue;
        }
        // A look we cannot make (free text, a field without appearance).
        ++c.leftOut;
    }
    return c;
}

// Reads the words of a page once and keeps them. The entry is held by pointer, and an empty one is
// stored when the page can't be prepared or opened, so a failing page is not tried again.
const FaithfulPDF::PageText& FaithfulPDF::pageText(int index)
{
    auto it = texts_.find(index);
    if (it != texts_.end())
        return *it->second;
    auto text = std::make_unique<PageText>();
    QPDFObjectHandle object = pageObject(index);
    // The words come from the page's content alone, as prepared for drawing
    // without its marks: poppler's text of the source page would hold the
    // text of annotation and field appearances, and a mark would then cover
    // its own words.
    const QByteArray bytes = object.isDictionary() ? preparedBytes(index, {}, true) : QByteArray();
    std::unique_ptr<Poppler::Document> content = bytes.isEmpty() ? nullptr : PageRender::open(bytes);
    std::unique_ptr<Poppler::Page> page(content ? content->page(0) : nullptr);
    if (page) {
        // The prepared page is the visible box, upright, with y down.
        const QRectF visible = visibleBox(index);
        // Poppler measures from the top of the page downwards, while the words are kept in PDF
        // coordinates with y upwards. QRectF's bottom() is therefore the upper edge here: with a
        // visible box from 0 to 792, a word at 72 to 84 from the top is stored as 708 to 720.
        const std::vector<std::unique_ptr<Poppler::TextBox>> boxes = page->textList();
        int line = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const QRectF box = boxes[i]->boundingBox();
            text->words.append({QRectF(QPointF(visible.left() + box.left(), visible.bottom() - box.bottom()),
                                       QPointF(visible.left() + box.right(), visible.bottom() - box.top())),
                                boxes[i]->text(), line});
            // Words chain into lines through nextWord().
            if (!(i + 1 < boxes.size() && boxes[i]->nextWord() == boxes[i + 1].get()))
                ++line;
        }
        // Two counts of the same page: the letters Poppler can read and those the content scan
        // finds. coversWords() compares them to decide whether the word boxes can be relied on.
        text->kitLetters = lettersAndDigits(page->text(QRectF()));
        ContentScan scan;
        scan.scan(object);
        text->letters = scan.letters;
    }
    return *texts_.emplace(index, std::move(text)).first->second;
}

// Joins neighbouring words with the same line number into one text and one box. It takes lock_
// itself, unlike pageText() and wordRects(), and gives an empty list for an index outside the
// document.
QList<FaithfulPDF::TextLine> FaithfulPDF::textLines(int index)
{
    std::lock_guard guard(lock_);
    QList<TextLine> lines;
    if (index < 0 || index >= pageCount_)
        return lines;
    const PageText& text = pageText(index);
    for (qsizetype i = 0; i < text.words.size(); ++i) {
        const PageText::Word& word = text.words[i];
        if (i == 0 || text.words[i - 1].line != word.line) {
            lines.append({word.bounds, word.text});
            continue;
        }
        lines.last().bounds = lines.last().bounds.united(word.bounds);
        lines.last().text += u' ' + word.text;
    }
    return lines;
}

// Gives one box for each text line that has words touching the rectangle, clipped to it and drawn
// in a little. Only the touching words count, so a long line that merely grazes the rectangle is
// judged by that part. With numbers set, a lone digit such as "7" is enough; otherwise two letters
// or digits are needed.
QList<QRectF> FaithfulPDF::wordRects(int index, bool numbers, const QRectF& rect)
{
    QList<QRectF> out;
    const PageText& text = pageText(index);
    QString lineText;
    QRectF lineBounds;
    auto finishLine = [&] {
        const int count = lettersAndDigits(lineText);
        const bool digit = std::any_of(lineText.begin(), lineText.end(), [](QChar c) { return c.isDigit(); });
        if (count >= 2 || (numbers && digit)) {
            const QRectF r = lineBounds.intersected(rect);
            if (!r.isEmpty() && r.width() >= 2 && r.height() >= 1) {
                // The inset keeps the empty margin of a text box out of the measurement, so a mark
                // that hides the letters but not the space around them still counts. A box of 10
                // by 12 loses 1 on the left and right and 3 above and below, leaving 8 by 6.
                const double dx = std::min(r.width() * 0.25, 1.0);
                const double dy = r.height() * 0.25;
                out.append(r.adjusted(dx, dy, -dx, -dy));
            }
        }
        lineText.clear();
        lineBounds = QRectF();
    };
    for (qsizetype i = 0; i < text.words.size(); ++i) {
        const PageText::Word& word = text.words[i];
        if (word.bounds.intersects(rect)) {
            lineText += word.text;
            lineBounds = lineBounds.isNull() ? word.bounds : lineBounds.united(word.bounds);
        }
        // Runs at the last word of each line, even if that word lies outside the rectangle, so
        // text gathered from one line never runs into the next.
        if (i + 1 == text.words.size() || text.words[i + 1].line != word.line)
            finishLine();
    }
    return out;
}

// Returns the share of the rectangle, from 0 to 1, that the mark makes opaque. It draws the mark
// twice, over white and over black, and compares pixel by pixel: what hides the ground looks the
// same on both.
double FaithfulPDF::coverage(int index, const Mark& mark, const QRectF& rect)
{
    const double side = std::max(rect.width(), rect.height());
    // Two pixels to the point, or fewer where the longer side would pass 400 pixels. A word of 100
    // by 12 is drawn at 200 by 24, while a strip of 500 by 10 gets a scale of 0.8 and is drawn at
    // 400 by 8.
    const double scale = side > 1 && 400 / side < 2 ? 400 / side : 2;
    const int w = std::max(1, int(std::clamp(rect.width() * scale, 0.0, 4096.0)));
    const int h = std::max(1, int(std::clamp(rect.height() * scale, 0.0, 4096.0)));
    // The page made for one mark has the source page's visible box.
    const QRectF visible = visibleBox(index);
    const int px = int(std::lround((rect.left() - visible.left()) * scale));
    // Pixel rows count down from the top of the visible box, so the distance is taken from its
    // upper edge, which is bottom() in these coordinates.
    const int py = int(std::lround((visible.bottom() - rect.bottom()) * scale));
    // The mark over a page filled white, then black: a blend mode or an
    // opacity only shows against what is really under the mark.
    auto over = [&](const char* grey) {
        const QByteArray ground = QByteArray(grey) + " g " + pdfNumberText(visible.left()) + ' ' +
                                  pdfNumberText(visible.top()) + ' ' + pdfNumberText(visible.width()) + ' ' +
                                  pdfNumberText(visible.height()) + " re f\n";
        const QByteArray bytes = preparedBytes(index, {mark}, false, ground.toStdString());
        std::unique_ptr<Poppler::Document> alone = PageRender::open(bytes);
        std::unique_ptr<Poppler::Page> page(alone ? alone->page(0) : nullptr);
        if (!page)
            return QImage();
        // At 72 dots per inch one point is one pixel, so this resolution matches the scale used
        // for px, py, w and h. The loops below index the image by w and h.
        return PageRender::region(*alone, *page, 72 * scale, QRect(px, py, w, h))
            .convertToFormat(QImage::Format_Grayscale8);
    };
    const QImage white = over("1");
    const QImage black = over("0");
    // A mark that could not be drawn counts as hiding nothing.
    if (white.isNull() || black.isNull())
        return 0;
    qint64 opaque = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* a = white.constScanLine(y);
        const uchar* b = black.constScanLine(y);
        // Solid red turns to the same grey on both grounds, a difference near 0, and counts. A
        // half-clear box leaves about half of 255, far above the limit, and does not.
        for (int x = 0; x < w; ++x)
            if (std::abs(int(a[x]) - int(b[x])) <= opaqueDifference)
                ++opaque;
    }
    return double(opaque) / (double(w) * h);
}

// Tells whether at least one mark hides words of the page. Marks are first sifted by size and
// kind, which costs no drawing; the rest are measured word by word until one reaches
// coveredFraction.
bool FaithfulPDF::coversWords(const QList<Mark>& marks, int index)
{
    QList<const Mark*> candidates;
    for (const Mark& mark : marks) {
        if (mark.rect.width() < 2 || mark.rect.height() < 2)
            continue;
        // A mark with a look of our own but no simple one is a drawn shape, which can hide words
        // only if it is filled. The others are judged by their subtype.
        const bool candidate = mark.kind == Mark::Kind::own && !Marks::simpleLook(mark.annotation, mark.subtype)
                                   ? isFilledShape(mark.annotation)
                                   : !Marks::neverCovers(mark.subtype);
        if (candidate)
            candidates.append(&mark);
    }
    if (candidates.isEmpty())
        return false;
    QPDFObjectHandle page = pageObject(index);
    if (page.isNull() || renderer_->numPages() <= index)
        return false;
    const PageText& text = pageText(index);
    const int kitLetters = text.kitLetters;
    const long long letters = text.letters;
    // With few letters on the page, finding none means there is nothing to cover. From 42 letters
    // on, the word boxes are distrusted when Poppler reads less than about a quarter: of 100
    // letters, 24 are too few (48 < 50) and 25 are enough.
    bool trusted = true;
    if (letters < 42) {
        if (kitLetters == 0)
            return false;
    } else if (kitLetters == 0 || 2 * kitLetters < letters / 2) {
        trusted = false;
    }
    const QRectF bounds = PageBoxes::rect(page, PageBoxes::Box::media);
    // A reference to the member, so the count carries on across calls for the same page. The
    // survey and the final check in findings() share one budget when both run.
    int& measured = coverageMeasurements_;
    for (const Mark* mark : candidates) {
        const QRectF r = mark->rect.intersected(bounds);
        if (r.isEmpty() || r.width() < 2 || r.height() < 2)
            continue;
        if (measured >= maxCoverageMeasurements)
            return true;
        // Without reliable word boxes the whole mark is measured as if it were a single word.
        const QList<QRectF> words = trusted ? wordRects(index, false, r) : QList<QRectF>{r};
        for (const QRectF& word : words) {
            if (measured >= maxCoverageMeasurements)
                return true;
            ++measured;
            if (coverage(index, *mark, word) >= coveredFraction)
                return true;
        }
    }
    return false;
}

// Tells through its two flags whether layers make the page show hidden content or lose shown
// content. It returns false when there was nothing to check with, which leaves both flags false.
// The content is scanned only if the resources hold a risky layer, as parsing it is the costly
// part.
bool FaithfulPDF::pageCheck(QPDFObjectHandle page, bool& showsHidden, bool& losesShown)
{
    showsHidden = losesShown = false;
    if (!layers_ || !page.isDictionary())
        return false;
    LayerStates::Risk risk = objectRisk(*layers_, page, QPDFObjectHandle::newNull());
    if (!pdfKey(page, "Resources").isDictionary()) {
        QPDFObjectHandle ancestor = pdfKey(page, "Parent");
        // Resources may be inherited, and the nearest ancestor that has them counts alone. The
        // limit of 32 steps also ends the walk when Parent entries form a loop.
        for (int looked = 0; looked < 32 && ancestor.isDictionary(); ++looked) {
            if (pdfKey(ancestor, "Resources").isDictionary()) {
                const LayerStates::Risk inherited = objectRisk(*layers_, ancestor, QPDFObjectHandle::newNull());
                risk.content = risk.content || inherited.content;
                risk.elsewhere = risk.elsewhere || inherited.elsewhere;
                break;
            }
            ancestor = pdfKey(ancestor, "Parent");
        }
    }
    if (!risk.content && !risk.elsewhere)
        return true;
    ContentScan scan(layers_.get());
    if (risk.content)
        scan.scan(page);
    // Risk outside the page's own content can't be settled by this scan, so it is reported as
    // hidden content shown without further proof.
    showsHidden = risk.elsewhere || scan.showsHidden;
    losesShown = scan.losesShown;
    return true;
}

// Builds the report of one page and keeps it by index. A page that can't be read gives an empty
// report, which is not kept.
PageFindings FaithfulPDF::findings(int index)
{
    std::lock_guard guard(lock_);
    if (auto it = found_.find(index); it != found_.end())
        return it->second;
    QPDFObjectHandle page = pageObject(index);
    if (!page.isDictionary())
        return {};
    coverageMeasurements_ = 0;
    PageFindings result;
    result.pendingRedaction = hasRedaction(page);
    bool hidden = false;
    bool losesShown = false;
    pageCheck(page, hidden, losesShown);
    // A page with a pending redaction is reported with its layer checks alone. Its annotations are
    // neither surveyed nor measured, so their counts stay at their defaults.
    if (result.pendingRedaction) {
        result.losesContent = losesShown;
        result.showsHidden = hidden;
        found_[index] = result;
        return result;
    }
    const Collected& survey = collected(index);
    result.losesContent = losesShown || survey.uncovers;
    result.xfaForm = xfaWithoutFields(*document_);
    result.coveredWords = coversWords(survey.list, index);
    result.showsHidden = hidden;
    // The page check does not look into annotations, so the printing ones are checked here for
    // their own layer and for the layers their appearance uses. One risky annotation is enough, so
    // the search stops there.
    if (layers_) {
        QPDFObjectHandle pageResources = inheritedResources(page);
        for (QPDFObjectHandle annotation : pdfDictionaries(page, "Annots")) {
            const std::string subtype = pdfName(annotation, "Subtype").value_or("");
            if (Marks::annotationInPrint(annotation, subtype, layers_.get()) != PrintVerdict::prints)
                continue;
            QPDFObjectHandle oc = pdfKey(annotation, "OC");
            QPDFObjectHandle appearance = Marks::normalAppearance(annotation);
            bool risky = layers_->isUncertain(oc.isDictionary() ? oc : QPDFObjectHandle::newNull());
            if (!risky && !appearance.isNull()) {
                // An appearance without resources of its own is judged by the page's, inherited
                // ones included.
                const LayerStates::Risk r = objectRisk(*layers_, appearance, pageResources);
                risky = r.content || r.elsewhere;
            }
            if (risky) {
                result.showsHidden = true;
                break;
            }
        }
    }
    result.leftOut = survey.leftOut;
    result.secretField = survey.secret;
    result.links = survey.links;
    result.unsureFields = int(survey.unsure.size());
    result.fieldNames = survey.unsure;
    found_[index] = result;
    return result;
}

// Adds up the reports of the given pages, numbered from 1 for the reader. The lock is taken anew
// for each page, so other calls can run between two of them.
PDFFindings FaithfulPDF::findings(const QList<int>& indices)
{
    PDFFindings all;
    for (int index : indices)
        all.add(findings(index), index + 1);
    return all;
}

PDFFindings FaithfulPDF::findings()
{
    QList<int> indices;
    for (int i = 0; i < pageCount_; ++i)
        indices.append(i);
    return findings(indices);
}

// Gives page numbers counted from 1, not indices. At least the first page is tried even when the
// page count is 0; a page that isn't there fails the dictionary test.
QList<int> FaithfulPDF::redactionPages()
{
    // qpdf resolves objects as it reads them, so even this reading waits
    // for the lock.
    std::lock_guard guard(lock_);
    QList<int> pages;
    for (int i = 0; i < std::max(pageCount_, 1); ++i) {
        QPDFObjectHandle page = pageObject(i);
        if (page.isDictionary() && hasRedaction(page))
            pages.append(i + 1);
    }
    return pages;
}

} // namespace VodudAde
