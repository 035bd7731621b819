/*
 * Measures how Poppler draws optional content by rendering a small generated PDF and looking at
 * which squares turn out dark. probeObjects builds the objects and the list of cases, Probe::text
 * writes them out as a file, Probe::open finds each case's layer through qpdf, and Probe::run
 * records what Poppler drew. fit then keeps the readings of LayerStates::visible that explain the
 * results for each place and kind of reference. A failing step makes the whole result unmeasured,
 * and measured() keeps one result for the life of the process.
 */
#include "Pdf/LayerDrawing.h"

#include "Pdf/PageRender.h"

#include <poppler-qt6.h>

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdio>
#include <mutex>

namespace VodudAde {

namespace {

using Place = LayerDrawing::Place;
using Kind = LayerDrawing::Kind;

// Every probe page is 40 × 8 points: five 8-point squares, the fifth drawn
// on every page outside any marked content to show the page rendered.
constexpr int probeWidth = 40;
// Page and form boxes repeat 40 and 8 as literals, so all of them must change together.
constexpr int probeHeight = 8;
// Sixteen references times six pages each. The four further pages built last are not cases, which
// is why Probe::run expects 100.
constexpr int caseCount = 96;

// The object at index i gets number i + 1, so add returns the size after appending. The entries of
// cases run parallel to the first pages, so each case page needs its record in the same order.
struct Writer {
    QList<QByteArray> objects;
    QList<int> pages;
    QList<std::pair<Place, Kind>> cases;

    int add(const QByteArray& text)
    {
        objects.append(text);
        return int(objects.size());
    }
    int addStream(const QByteArray& data, const QByteArray& entries)
    {
        return add("<<" + entries + "/Length " + QByteArray::number(data.size()) + ">>stream\n" + data + "\nendstream");
    }
    void addPage(const QByteArray& operators, const QByteArray& resources)
    {
        // The control square is painted before the page's own operators, where no hidden section
        // can swallow it.
        const int content = addStream("32 0 8 8 re f\n" + operators, {});
        // The parent is fixed as object 2, which probeObjects reserves for the page tree.
        pages.append(add("<</Type/Page/Parent 2 0 R/MediaBox[0 0 40 8]/Resources<<" + resources + ">>/Contents " +
                         QByteArray::number(content) + " 0 R>>"));
    }
    static QByteArray ref(int object) { return QByteArray::number(object) + " 0 R"; }
};

struct ProbeReference {
    Kind kind;
    const char* text;
};

// Object 3 is the layer that is on and object 4 the one that is off. The kinds follow kindOf: one
// group without a policy is a simpleRule, while AllOff, a second group or a VE makes it a rule.
constexpr ProbeReference probeReferences[] = {
    {Kind::layer, "3 0 R"},
    {Kind::layer, "4 0 R"},
    {Kind::simpleRule, "<</Type/OCMD/OCGs 3 0 R>>"},
    {Kind::simpleRule, "<</Type/OCMD/OCGs 4 0 R>>"},
    {Kind::simpleRule, "<</Type/OCMD/OCGs[3 0 R]>>"},
    {Kind::simpleRule, "<</Type/OCMD/OCGs[4 0 R]>>"},
    {Kind::rule, "<</Type/OCMD/OCGs[4 0 R 3 0 R]/P/AllOn>>"},
    {Kind::rule, "<</Type/OCMD/OCGs[4 0 R 3 0 R]/P/AnyOff>>"},
    {Kind::rule, "<</Type/OCMD/OCGs[4 0 R 3 0 R]>>"},
    {Kind::rule, "<</Type/OCMD/OCGs[3 0 R]/P/AllOff>>"},
    {Kind::rule, "<</Type/OCMD/OCGs[4 0 R]/P/AllOff>>"},
    {Kind::rule, "<</Type/OCMD/OCGs[4 0 R]/P/AnyOff>>"},
    {Kind::rule, "<</Type/OCMD/VE[/Not 3 0 R]>>"},
    {Kind::rule, "<</Type/OCMD/VE[/Not 4 0 R]>>"},
    {Kind::rule, "<</Type/OCMD/OCGs[3 0 R]/VE[/Not 3 0 R]>>"},
    {Kind::rule, "<</Type/OCMD/OCGs[4 0 R]/VE[/Or 4 0 R 3 0 R]>>"},
};

Writer probeObjects(bool baseOff)
{
    Writer w;
    // Holds numbers 1 and 2 for the catalog and the page tree, which are filled in at the end once
    // the pages are known. The two layers must follow at once to become 3 and 4.
    w.add({});
    w.add({});
    w.add("<</Type/OCG/Name(On)>>");
    w.add("<</Type/OCG/Name(Off)>>");

    const QByteArray form = "/Type/XObject/Subtype/Form/BBox[0 0 40 8]";
    for (const ProbeReference& reference : probeReferences) {
        QByteArray r = reference.text;
        // Rules become objects of their own, so that r is an indirect reference in every case.
        if (r.startsWith("<<"))
            r = Writer::ref(w.add(r));
        const QByteArray p = "/Properties<</K " + r + ">>";
        const QByteArray m = "/OC /K BDC\n0 0 8 8 re f\nEMC\n";
        // Puts K in the page's properties even where only the form uses the reference, because
        // Probe::open looks up each case's layer there.
        auto withForm = [&](int x) { return p + "/XObject<</X " + Writer::ref(x) + ">>"; };
        auto record = [&](Place place) { w.cases.append({place, reference.kind}); };

        w.addPage(m, p);
        record(Place::content);

        const int x1 = w.addStream(m, form + "/Resources<<" + p + ">>");
        w.addPage("/X Do\n", withForm(x1));
        record(Place::contentInBlock);

        // This form has no resources, so K can only be found through the page.
        const int x2 = w.addStream(m, form);
        w.addPage("/X Do\n", withForm(x2));
        record(Place::contentInBlock);

        // The marked content now sits two forms deep.
        const int x3 = w.addStream(m, form + "/Resources<<" + p + ">>");
        const int x4 = w.addStream("/Y Do\n", form + "/Resources<</XObject<</Y " + Writer::ref(x3) + ">>>>");
        w.addPage("/X Do\n", withForm(x4));
        record(Place::contentInBlock);

        // Here the form itself carries the reference in /OC and its content is unmarked.
        const int x5 = w.addStream("0 0 8 8 re f\n", form + "/OC " + r + "/Resources<<>>");
        w.addPage("/X Do\n", withForm(x5));
        record(Place::block);

        const int x6 = w.addStream("0 0 8 8 re f\n", form + "/OC " + r + "/Resources<<>>");
        const int x7 = w.addStream("/Y Do\n", form + "/Resources<</XObject<</Y " + Writer::ref(x6) + ">>>>");
        w.addPage("/X Do\n", withForm(x7));
        record(Place::blockInBlock);
    }

    const QByteArray q = "/Properties<</K 4 0 R>>";
    // Inside the layer that is off, the first square lies in a nested span, the second after the
    // span's EMC and the third after both ends. A dark second square shows that the inner EMC
    // already ended the hiding.
    const QByteArray n = "/OC /K BDC\n/Span BMC\n0 0 8 8 re f\nEMC\n8 0 8 8 re f\nEMC\n16 0 8 8 re f\n";
    const QByteArray offForm = "/Type/XObject/Subtype/Form/BBox[0 0 40 8]/Resources<</Properties<</K 4 0 R>>>>";
    auto withForm = [&](int x) { return q + "/XObject<</X " + Writer::ref(x) + ">>"; };
    w.addPage(n, q);
    w.addPage("/X Do\n", withForm(w.addStream(n, offForm)));
    // The form never closes its hidden section; the page's own square then shows whether the
    // hiding outlives the form.
    w.addPage("/X Do\n8 0 8 8 re f\n", withForm(w.addStream("/OC /K BDC\n0 0 8 8 re f\n", offForm)));
    // A form without /OC is invoked from within hidden content.
    w.addPage("/OC /K BDC\n/X Do\nEMC\n",
              withForm(w.addStream("0 0 8 8 re f\n", "/Type/XObject/Subtype/Form/BBox[0 0 40 8]/Resources<<>>")));

    // Both variants leave layer 3 on and layer 4 off; only the way the configuration says so
    // differs.
    w.objects[0] = "<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[3 0 R 4 0 R]/D<<" +
                   QByteArray(baseOff ? "/BaseState/OFF/ON[3 0 R]" : "/OFF[4 0 R]") + ">>>>>>";
    QByteArrayList kids;
    for (int page : w.pages)
        kids.append(Writer::ref(page));
    w.objects[1] = "<</Type/Pages/Kids[" + kids.join(' ') + "]/Count " + QByteArray::number(w.pages.size()) + ">>";
    return w;
}

// The five slots of a probe page, dark when below 128 on row 3.
std::optional<std::array<bool, 5>> sample(Poppler::Document& document, int index)
{
    std::unique_ptr<Poppler::Page> page(document.page(index));
    if (!page)
        return std::nullopt;
    // At 72 dots per inch a point is a pixel, so the samples at x = 4, 12, 20, 28 and 36 fall
    // within the five squares.
    const QImage image = PageRender::region(document, *page, 72, QRect(0, 0, probeWidth, probeHeight));
    if (image.isNull())
        return std::nullopt;
    std::array<bool, 5> dark{};
    for (int slot = 0; slot < 5; ++slot)
        dark[slot] = qGray(image.pixel(4 + 8 * slot, 3)) < 128;
    return dark;
}

} // namespace

QByteArray LayerDrawing::Probe::text(bool baseOff)
{
    const Writer w = probeObjects(baseOff);
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < w.objects.size(); ++i) {
        // Taken before the object is appended, since the cross-reference table needs the byte
        // where it starts.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + w.objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(w.objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        char line[32];
        // Each entry must be exactly 20 bytes, including the blank before the newline; readers
        // find entries by multiplying.
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offset));
        out += line;
    }
    out += "trailer<</Size " + QByteArray::number(w.objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

std::optional<LayerDrawing::Probe> LayerDrawing::Probe::open(bool baseOff)
{
    Probe probe;
    probe.bytes = text(baseOff);
    // Built again with the same flag, so its pages and cases line up with the bytes just written.
    const Writer w = probeObjects(baseOff);
    try {
        probe.document = std::make_unique<QPDF>();
        probe.document->setSuppressWarnings(true);
        // qpdf reads from this buffer without copying it, so the bytes must live as long as the
        // document; the probe holds both.
        probe.document->processMemoryFile("probe", probe.bytes.constData(), std::size_t(probe.bytes.size()));
        probe.layers = LayerStates::make(*probe.document);
        if (!probe.layers)
            return std::nullopt;
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*probe.document).getAllPages();
        if (pages.size() != std::size_t(w.pages.size()))
            return std::nullopt;
        for (int i = 0; i < caseCount; ++i) {
            QPDFObjectHandle layer = pdfKey(pdfKey(inheritedResources(pages[i].getObjectHandle()), "Properties"), "K");
            if (!layer.isDictionary())
                return std::nullopt;
            // drawn stays false until Probe::run has rendered the page.
            probe.cases.append({w.cases[i].first, w.cases[i].second, layer, false});
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return probe;
}

std::optional<LayerDrawing::Probe> LayerDrawing::Probe::run(bool baseOff)
{
    std::optional<Probe> probe = open(baseOff);
    if (!probe)
        return std::nullopt;
    std::unique_ptr<Poppler::Document> document = PageRender::open(probe->bytes);
    if (!document || document->numPages() != caseCount + 4)
        return std::nullopt;
    for (int i = 0; i < document->numPages(); ++i) {
        const auto dark = sample(*document, i);
        // Without the control square, a page that failed to render would pass for one whose layer
        // is hidden.
        if (!dark || !(*dark)[4])
            return std::nullopt;
        if (i < caseCount)
            probe->cases[i].drawn = (*dark)[0];
        else
            probe->quirks.append(*dark);
    }
    return probe;
}

// For each configuration, place and kind, collects the readings that agree with every matching
// case. An empty set means that none of them explains what was drawn.
LayerDrawing LayerDrawing::fit(const Probe& normal, const Probe& baseOff)
{
    LayerDrawing drawing;
    const Probe* runs[2] = {&normal, &baseOff};
    for (int b = 0; b < 2; ++b) {
        for (int place = 0; place < 4; ++place) {
            for (int kind = 0; kind < 3; ++kind) {
                Readings readings = 0;
                for (int r = 0; r < 5; ++r) {
                    bool any = false;
                    bool all = true;
                    for (const Probe::Case& c : runs[b]->cases) {
                        if (int(c.place) != place || int(c.kind) != kind)
                            continue;
                        any = true;
                        all = all && runs[b]->layers->visible(c.layer, Reading(r)) == c.drawn;
                    }
                    // Without any, a combination that has no cases would accept every reading.
                    if (any && all)
                        readings |= bit(Reading(r));
                }
                drawing.fits[b][place][kind] = readings;
            }
        }
    }
    if (normal.quirks.size() < 4)
        return unmeasured();
    const auto& q = normal.quirks;
    // A dark first square also counts, since then the nested content was not hidden in the first
    // place.
    drawing.firstEndStops.page = q[0][0] || q[0][1];
    drawing.firstEndStops.inBlock = q[1][0] || q[1][1];
    drawing.stopsAtBlockEnd = q[2][0] || q[2][1];
    // A light square means that hiding the surrounding content also hid the form.
    drawing.skipsBlocks = !q[3][0];
    drawing.isMeasured = true;
    return drawing;
}

LayerDrawing LayerDrawing::measure()
{
    const std::optional<Probe> normal = Probe::run(false);
    if (!normal)
        return unmeasured();
    const std::optional<Probe> baseOff = Probe::run(true);
    if (!baseOff)
        return unmeasured();
    return fit(*normal, *baseOff);
}

// call_once makes simultaneous first callers wait for a single measurement. An unmeasured result
// is kept as well and not tried again.
const LayerDrawing& LayerDrawing::measured()
{
    static std::once_flag once;
    static LayerDrawing value;
    std::call_once(once, [] { value = measure(); });
    return value;
}

// True only for a rule that amounts to one layer being on: no VE array, one group, and a policy
// that is absent or AnyOn.
bool LayerDrawing::reads(QPDFObjectHandle ocmd)
{
    if (pdfKey(ocmd, "VE").isArray() || pdfDictionaries(ocmd, "OCGs").size() != 1)
        return false;
    const auto policy = pdfName(ocmd, "P");
    return !policy || *policy == "AnyOn";
}

LayerDrawing::Kind LayerDrawing::kindOf(QPDFObjectHandle reference)
{
    if (!isOCMD(reference))
        return Kind::layer;
    return reads(reference) ? Kind::simpleRule : Kind::rule;
}

} // namespace VodudAde
