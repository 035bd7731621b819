/*
 * Walks PDF content streams with qpdf's parser for two purposes: finding where optional content
 * would be shown or lost against its layer state, and collecting the text that a stream draws.
 * Operators reach the walker, which keeps the group, font and resource stacks of the scan up to
 * date; drawing operators then record a result. Forms are run recursively with the same state, and
 * what they leave open is cut back afterwards. The last part looks through resource dictionaries
 * for risky layers without parsing any content.
 */
#include "Pdf/ContentScan.h"

#include <qpdf/QPDF.hh>

#include <exception>

namespace VodudAde {

namespace {

// Forms nested deeper than this are not followed; in text mode no more
// than `maxFollowed` forms are followed in all.
constexpr int deepestForm = 16;
// Depth alone does not bound the work in text mode, where a form may be followed repeatedly: forms
// that draw the next one twice would reach 2^16 = 65,536 runs at the sixteenth level.
constexpr int maxFollowed = 256;
// Operands kept before an operator: no operator takes more than a few, and
// a stream of operands alone must not fill memory.
constexpr qsizetype maxOperands = 64;

// Gives the name without its slash, so "/OC" becomes "OC". A qpdf exception counts as "not a
// name", and the output string is left alone when the object is no name.
bool isName(QPDFObjectHandle object, std::string* name = nullptr)
{
    try {
        if (!object.isName())
            return false;
        if (name)
            *name = object.getName().substr(1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Receives the parsed objects of one stream: operands gather on a stack that
// each operator clears.
struct ContentScan::Walker final : QPDFObjectHandle::ParserCallbacks {
    explicit Walker(ContentScan& scan) : scan(scan) {}

    void handleObject(QPDFObjectHandle object) override
    {
        try {
            if (object.isOperator()) {
                handle(object.getOperatorValue());
                operands.clear();
            } else {
                // Operators take their operands from the end of the list, so the oldest one is the
                // one to give up.
                if (operands.size() == maxOperands)
                    operands.removeFirst();
                operands.append(object);
            }
        } catch (const std::exception&) {
            // An exception from one operator ends here rather than in qpdf's parser, so the rest
            // of the stream is still read.
            operands.clear();
        }
    }
    void handleEOF() override {}

    QPDFObjectHandle pop()
    {
        if (operands.isEmpty())
            return QPDFObjectHandle::newNull();
        return operands.takeLast();
    }
    // Takes the last operand if it is a name; anything else stays on the stack.
    std::optional<std::string> popName()
    {
        std::string name;
        if (operands.isEmpty() || !isName(operands.last(), &name))
            return std::nullopt;
        operands.removeLast();
        return name;
    }

    void handle(const std::string& op);

    ContentScan& scan;
    QList<QPDFObjectHandle> operands;
};

// Operands come off in reverse of their written order. For "/F1 12 Tf" the size 12 is popped first
// and the font name after it.
void ContentScan::Walker::handle(const std::string& op)
{
    ContentScan& s = scan;
    if (op == "BMC") {
        s.pushGroup(QPDFObjectHandle::newNull(), false);
    } else if (op == "BDC") {
        // An absent operand and a null one both pop as null, so presence is noted first. Whatever
        // happens next, one group is pushed, because the matching EMC will remove one.
        const bool hasProperties = !operands.isEmpty();
        QPDFObjectHandle properties = pop();
        const auto tag = popName();
        if (!hasProperties || !tag || *tag != "OC") {
            s.pushGroup(QPDFObjectHandle::newNull(), false);
            return;
        }
        std::string name;
        QPDFObjectHandle dictionary = QPDFObjectHandle::newNull();
        // Properties are looked up when given by name. A dictionary written inline is not used,
        // and the group is then pushed as tagged OC without a known layer.
        if (isName(properties, &name))
            dictionary = pdfDictionaryOf(s.lookup("Properties", name));
        s.pushGroup(dictionary, true);
    } else if (op == "EMC") {
        s.popGroup();
    } else if (op == "Tf") {
        pop();
        const auto name = popName();
        if (s.text)
            s.setFont(name.value_or(std::string()));
    } else if (op == "Do") {
        if (const auto name = popName()) {
            QPDFObjectHandle object = s.lookup("XObject", *name);
            if (object.isStream())
                s.enterXObject(object);
        }
    } else if (op == "S" || op == "s" || op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" ||
               op == "b" || op == "b*") {
        // Stroking and filling count as drawing. The path-ending "n" paints nothing and is
        // therefore not listed.
        s.markDrawn();
    } else if (op == "sh" || op == "EI") {
        // Shadings and inline images may show something that cannot be read as text, so a strict
        // text scan gives up its claim to be complete.
        if (s.strictText())
            s.unreadable = true;
        s.markDrawn();
    } else if (op == "scn" || op == "SCN") {
        // A name as last operand selects a pattern; plain colour components are numbers and leave
        // popName empty.
        if (popName() && s.strictText())
            s.unreadable = true;
    } else if (op == "cs" || op == "CS") {
        if (const auto name = popName()) {
            // A pattern space is either named directly or reached through the resources as an
            // array whose first element is Pattern.
            bool pattern = *name == "Pattern";
            if (!pattern) {
                std::vector<QPDFObjectHandle> space = pdfElements(s.lookup("ColorSpace", *name));
                std::string first;
                pattern = !space.empty() && isName(space.front(), &first) && first == "Pattern";
            }
            if (pattern && s.strictText())
                s.unreadable = true;
        }
    } else if (op == "Tj" || op == "'" || op == "\"") {
        // The double-quote operator also carries word and character spacing, but the string comes
        // last, so one pop serves the three operators.
        if (const auto string = pdfString(pop()))
            s.showString(*string);
        s.markDrawn();
    } else if (op == "TJ") {
        // The array mixes strings with numbers that adjust spacing; the strings alone add text.
        for (QPDFObjectHandle element : pdfElements(pop()))
            if (const auto string = pdfString(element))
                s.showString(*string);
        s.markDrawn();
    }
}

// Without layers the visibility checks are off and markDrawn does nothing. A null drawing is
// allowed and is measured on first use.
ContentScan::ContentScan(LayerStates* layers, const LayerDrawing* drawing) : layers(layers), measuredDrawing(drawing)
{
}

ContentScan::~ContentScan() = default;

const LayerDrawing& ContentScan::drawing()
{
    if (!measuredDrawing)
        measuredDrawing = &LayerDrawing::measured();
    return *measuredDrawing;
}

bool ContentScan::anyHidden() const
{
    return hides.contains(true);
}

// Searches from the innermost resources outwards, so a form's own entry hides one of the same name
// on the page, and a name missing from the form can still be found further out.
QPDFObjectHandle ContentScan::lookup(const char* category, const std::string& name) const
{
    for (qsizetype i = resources.size() - 1; i >= 0; --i) {
        QPDFObjectHandle value = pdfKey(pdfKey(resources[i], category), name.c_str());
        if (!value.isNull())
            return value;
    }
    return QPDFObjectHandle::newNull();
}

void ContentScan::run(QPDFObjectHandle streams)
{
    // The decoded bytes of the stream (or streams, one after the other) are
    // parsed from a copy, so that the copy is capped like every other read.
    std::string bytes;
    std::vector<QPDFObjectHandle> parts = streams.isArray() ? pdfElements(streams) : std::vector{streams};
    for (QPDFObjectHandle part : parts) {
        // The budget left shrinks with each stream read, nested forms included. The minimum keeps
        // the subtraction from going below zero once the limit is passed. A part that cannot be
        // read stops the run before anything is parsed.
        const auto data = pdfStreamBytes(part, pdfStreamLimit - std::min(bytesRead, pdfStreamLimit));
        if (!data) {
            if (text)
                unreadable = true;
            return;
        }
        bytesRead += data->size();
        bytes += *data;
        // Keeps the last token of one part from joining the first of the next: "1" and "0 g" must
        // not become "10 g".
        bytes += '\n';
    }
    try {
        // A new stream needs a QPDF to own it. The empty one is made once and reused for later
        // runs, so the scanned document gains no objects.
        if (!scratch) {
            scratch = std::make_unique<QPDF>();
            scratch->setSuppressWarnings(true);
            scratch->emptyPDF();
        }
        QPDFObjectHandle copy = QPDFObjectHandle::newStream(scratch.get(), bytes);
        Walker walker(*this);
        copy.parseAsContents(&walker);
    } catch (const std::exception&) {
        if (text)
            unreadable = true;
    }
}

void ContentScan::scan(QPDFObjectHandle page)
{
    resources.clear();
    QPDFObjectHandle own = inheritedResources(page);
    if (own.isDictionary())
        resources.append(own);
    run(pdfKey(page, "Contents"));
}

// Setting an empty string turns text mode on, as the other functions test whether text is present.
// The stream's own dictionary starts the path, so a form that draws itself is noticed. The
// resources it is drawn with go above the page's and are searched first.
void ContentScan::scanText(QPDFObjectHandle stream, QPDFObjectHandle drawnWith, QPDFObjectHandle pageResources,
                           bool strictMode)
{
    text = QString();
    strict = strictMode;
    path = {pdfDictionaryOf(stream)};
    resources.clear();
    if (pdfDictionaryOf(pageResources).isDictionary())
        resources.append(pageResources);
    if (pdfDictionaryOf(drawnWith).isDictionary())
        resources.append(drawnWith);
    run(stream);
}

// The hidden and uncertain lists grow together, one entry per open group, and must stay the same
// length. A group without a usable layer is not hidden; it is uncertain if it is tagged OC inside
// a form.
void ContentScan::pushGroup(QPDFObjectHandle dictionary, bool taggedOC)
{
    if (dictionary.isDictionary() && layers) {
        const LayerOutcome outcome =
            layers->outcome(dictionary, depth == 0 ? LayerStates::Place::content : LayerStates::Place::contentInBlock,
                            drawing());
        hides.append(!outcome.shown);
        unsureDepth.append(outcome.uncertain);
        // The group count is taken after the append and so includes this group. An outer skip that
        // is already running is kept.
        if (!outcome.drawn && !skip)
            skip = Skip{depth, hides.size()};
        return;
    }
    hides.append(false);
    unsureDepth.append(taggedOC && depth > 0);
}

void ContentScan::popGroup()
{
    // Checked before the group is removed. Where the first end does not stop the skip, it lasts
    // until its own group closes: a skip begun at count 1 with one group nested inside sees 2 at
    // the inner EMC and goes on, then 1 at its own and ends. Skips begun at another form depth are
    // left alone.
    if (skip && skip->depth == depth) {
        const LayerDrawing::EndStops stops = layers ? drawing().firstEndStops : LayerDrawing::EndStops{};
        if (depth == 0 ? stops.page : stops.inBlock)
            skip.reset();
        else if (hides.size() <= skip->tags)
            skip.reset();
    }
    // A stray EMC finds the lists empty and changes nothing.
    if (!hides.isEmpty()) {
        hides.removeLast();
        unsureDepth.removeLast();
    }
}

// Compares what should be seen with what is drawn. Hidden content that is not skipped is shown
// wrongly, and visible content inside a skip is lost. Where the outcome is uncertain, the result
// is the cautious one: it counts as showing hidden content.
void ContentScan::markDrawn()
{
    if (!layers)
        return;
    if (anyHidden()) {
        if (!skip)
            showsHidden = true;
        return;
    }
    if (skip)
        losesShown = true;
    else if (unsureDepth.contains(true))
        showsHidden = true;
}

void ContentScan::enterXObject(QPDFObjectHandle stream)
{
    QPDFObjectHandle dictionary = pdfDictionaryOf(stream);
    if (!dictionary.isDictionary())
        return;
    if (!layers) {
        if (text)
            followForm(stream);
        return;
    }
    std::optional<Skip> remembered;
    // A skip either covers whole forms, and then the form is just recorded as drawn, or it does
    // not reach into them. In that case it is lifted while the form runs and put back at the end.
    if (skip) {
        if (drawing().skipsBlocks) {
            markDrawn();
            return;
        }
        remembered = skip;
        skip.reset();
    }
    QPDFObjectHandle oc = pdfKey(dictionary, "OC");
    if (oc.isDictionary()) {
        const LayerOutcome outcome =
            layers->outcome(oc, depth == 0 ? LayerStates::Place::block : LayerStates::Place::blockInBlock, drawing());
        if (!outcome.drawn) {
            if (!anyHidden() && outcome.shown)
                losesShown = true;
            if (remembered)
                skip = remembered;
            return;
        }
        // The form's own layer acts like a group around its content, so a hidden form hides what
        // it draws. The entry is removed again once the form has run.
        hides.append(!outcome.shown);
        unsureDepth.append(outcome.uncertain);
        markDrawn();
        followForm(stream);
        if (!hides.isEmpty()) {
            hides.removeLast();
            unsureDepth.removeLast();
        }
    } else {
        markDrawn();
        followForm(stream);
    }
    // The outer skip takes precedence over one that the form may have left behind.
    if (remembered)
        skip = remembered;
}

void ContentScan::followForm(QPDFObjectHandle stream)
{
    QPDFObjectHandle dictionary = pdfDictionaryOf(stream);
    if (!pdfNameIs(dictionary, "Subtype", "Form")) {
        if (strictText())
            unreadable = true;
        return;
    }
    if (text) {
        // Compares dictionaries along the current path, so a form met again inside itself is
        // caught, while the same form drawn twice side by side is followed twice.
        const bool drawsItself =
            std::any_of(path.begin(), path.end(), [&](QPDFObjectHandle p) { return p.isSameObjectAs(dictionary); });
        if (depth >= deepestForm || drawsItself || followed >= maxFollowed) {
            unreadable = true;
            return;
        }
        ++followed;
    } else {
        if (depth >= deepestForm) {
            showsHidden = true;
            return;
        }
        // In layer mode a form is followed once per scan, which also ends cycles.
        if (blocks.contains(dictionary))
            return;
        blocks.insert(dictionary);
    }
    QPDFObjectHandle formResources = pdfKey(dictionary, "Resources");
    // A form without its own resources borrows those of whatever draws it.
    if (!formResources.isDictionary()) {
        if (resources.isEmpty()) {
            if (text)
                unreadable = true;
            return;
        }
        formResources = resources.last();
    }
    ++depth;
    resources.append(formResources);
    path.append(dictionary);
    const QPDFObjectHandle fontBefore = font;
    const qsizetype hidesBefore = hides.size();
    run(stream);
    // A skip still open at the form's end either stops here or moves out to the caller. With 1
    // group open before the form, a skip at depth 2 and count 3 becomes depth 1 and count 1, so
    // the caller's next EMC can end it.
    if (skip && skip->depth == depth) {
        if (layers && drawing().stopsAtBlockEnd)
            skip.reset();
        else
            skip = Skip{depth - 1, std::min(skip->tags, hidesBefore)};
    }
    // Groups that the form opened and did not close must not reach its caller.
    hides.resize(std::min(hides.size(), hidesBefore));
    unsureDepth.resize(std::min(unsureDepth.size(), hidesBefore));
    font = fontBefore;
    path.removeLast();
    resources.removeLast();
    --depth;
}

void ContentScan::setFont(const std::string& name)
{
    QPDFObjectHandle found = pdfDictionaryOf(lookup("Font", name));
    // An unknown font leaves an uninitialized handle, not the previous font, whose decoding would
    // give wrong letters.
    font = found.isDictionary() ? found : QPDFObjectHandle();
}

void ContentScan::showString(const std::string& bytes)
{
    // Counts bytes, not characters, and does so in both modes; a two-byte font adds 2 per code.
    letters += qint64(bytes.size());
    if (!text || bytes.empty())
        return;
    if (!font.isInitialized() || !font.isDictionary()) {
        if (strict)
            unreadable = true;
        else
            text->append(QString::fromLatin1(bytes.data(), qsizetype(bytes.size())));
        return;
    }
    if (pdfNameIs(font, "Subtype", "Type0")) {
        FontText::CodeMap* map = maps.find(font);
        if (!map) {
            // A font without a map is stored with an empty one, so it is not parsed again for the
            // next string.
            maps.set(font, FontText::toUnicodeMap(font).value_or(FontText::CodeMap{}));
            map = maps.find(font);
        }
        const std::string encoding = pdfName(font, "Encoding").value_or("");
        const bool utf16 = encoding.find("UCS2") != std::string::npos || encoding.find("UTF16") != std::string::npos;
        // Codes are two bytes, high byte first: 0x00 0x41 gives 0x0041. An odd byte at the end is
        // not read.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto high = uchar(bytes[i]);
            const quint16 code = quint16(high << 8 | uchar(bytes[i + 1]));
            // With a UCS2 or UTF16 encoding and no map, the code itself is taken as the character,
            // outside strict mode. Surrogates from 0xD8 to 0xDF are left out; they fall through to
            // the empty map and make the text unreadable.
            if (map->isEmpty() && utf16 && !strict && (high < 0xD8 || high > 0xDF)) {
                text->append(QChar(code));
                continue;
            }
            const auto it = map->constFind(code);
            if (it == map->constEnd()) {
                unreadable = true;
                return;
            }
            text->append(*it);
        }
        return;
    }
    std::shared_ptr<FontText::SimpleTable>* table = simple.find(font);
    if (!table) {
        simple.set(font, std::make_shared<FontText::SimpleTable>(FontText::simpleFontDecoding(font, strict)));
        table = simple.find(font);
    }
    for (char byte : bytes) {
        // The cast matters where char is signed: byte 0xE9 would otherwise be a negative index.
        const std::optional<QString>& entry = (**table)[uchar(byte)];
        if (!entry || entry->isEmpty()) {
            unreadable = true;
            return;
        }
        text->append(*entry);
    }
}

// ---- Resource risk ----------------------------------------------------

namespace {

// Resource dictionaries nested deeper than this count as risky.
constexpr int deepestRisk = 32;

// Risk has two parts: content for layers that the page or form content can reach, and elsewhere
// for those in patterns, Type3 fonts and soft masks. The result is stored per resource dictionary.
LayerStates::Risk resourceRiskAt(LayerStates& states, QPDFObjectHandle resources, const LayerDrawing& drawing,
                                 int depth)
{
    if (const LayerStates::Risk* known = states.risks.find(resources))
        return *known;
    if (depth >= deepestRisk)
        return {true, true};
    // An empty result is stored before going deeper, so resources that lead back to themselves
    // find it and the recursion ends. The final result replaces it at the end.
    states.risks.set(resources, {});
    LayerStates::Risk risk;

    for (QPDFObjectHandle value : pdfValues(pdfKey(resources, "Properties"))) {
        QPDFObjectHandle property = pdfDictionaryOf(value);
        if ((pdfNameIs(property, "Type", "OCG") || pdfNameIs(property, "Type", "OCMD")) &&
            states.isRisky(property, drawing)) {
            risk.content = true;
            break;
        }
    }

    auto innerRisk = [&](QPDFObjectHandle dictionary) -> LayerStates::Risk {
        QPDFObjectHandle inner = pdfKey(dictionary, "Resources");
        if (inner.isDictionary())
            return resourceRiskAt(states, inner, drawing, depth + 1);
        return {};
    };
    auto ocRisky = [&](QPDFObjectHandle dictionary) {
        QPDFObjectHandle oc = pdfKey(dictionary, "OC");
        return oc.isDictionary() && states.isRisky(oc, drawing);
    };

    for (QPDFObjectHandle value : pdfValues(pdfKey(resources, "XObject"))) {
        QPDFObjectHandle xobject = pdfDictionaryOf(value);
        if (!xobject.isDictionary())
            continue;
        // A form without resources uses these same ones, whose entry was stored above, so the
        // lookup finds it. An image has none to inherit.
        LayerStates::Risk inner;
        if (pdfKey(xobject, "Resources").isDictionary())
            inner = innerRisk(xobject);
        else if (!pdfNameIs(xobject, "Subtype", "Image"))
            inner = *states.risks.find(resources);
        risk.content = risk.content || ocRisky(xobject) || inner.content;
        risk.elsewhere = risk.elsewhere || inner.elsewhere;
    }

    // Both parts of the inner risk count as elsewhere, because such items are not run as content
    // by the scan above.
    auto itemRisky = [&](QPDFObjectHandle item) {
        const LayerStates::Risk inner = innerRisk(item);
        return ocRisky(item) || inner.content || inner.elsewhere;
    };
    for (QPDFObjectHandle value : pdfValues(pdfKey(resources, "Pattern")))
        if (itemRisky(pdfDictionaryOf(value)))
            risk.elsewhere = true;
    for (QPDFObjectHandle value : pdfValues(pdfKey(resources, "Font"))) {
        QPDFObjectHandle fontDictionary = pdfDictionaryOf(value);
        if (pdfNameIs(fontDictionary, "Subtype", "Type3") && itemRisky(fontDictionary))
            risk.elsewhere = true;
    }
    for (QPDFObjectHandle value : pdfValues(pdfKey(resources, "ExtGState"))) {
        QPDFObjectHandle group = pdfDictionaryOf(pdfKey(pdfKey(value, "SMask"), "G"));
        if (group.isDictionary() && itemRisky(group))
            risk.elsewhere = true;
    }
    states.risks.set(resources, risk);
    return risk;
}

} // namespace

LayerStates::Risk LayerStates::resourceRisk(QPDFObjectHandle resources, const LayerDrawing& drawing)
{
    return resourceRiskAt(*this, resources, drawing, 0);
}

} // namespace VodudAde
