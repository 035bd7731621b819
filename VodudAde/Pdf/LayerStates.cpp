/*
 * Turns the default configuration of /OCProperties into sets of groups and answers questions about
 * any /OC target from them. `make` fills the sets once, and the query methods only read them.
 * `evaluate` gives the state by the document's rules, and `isUncertain` tells whether a viewer
 * might disagree. `outcome` and `isRisky` combine both with the measured renderer readings, and
 * take readings that disagree as uncertain or risky.
 */
#include "Pdf/LayerStates.h"

#include "Pdf/LayerDrawing.h"

#include <exception>

namespace VodudAde {

namespace {

// Depth counts from 0 and is refused only above this, so 16 levels are read. The bound also ends
// the recursion for an array that contains itself.
constexpr int deepestExpression = 15;

bool isDictionaryObject(QPDFObjectHandle object)
{
    try {
        return object.isDictionary();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool isOCMD(QPDFObjectHandle dictionary)
{
    return pdfNameIs(dictionary, "Type", "OCMD");
}

std::unique_ptr<LayerStates> LayerStates::make(QPDF& document)
{
    QPDFObjectHandle properties;
    try {
        properties = pdfKey(document.getRoot(), "OCProperties");
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!properties.isDictionary())
        return nullptr;

    auto states = std::make_unique<LayerStates>();
    const std::vector<QPDFObjectHandle> groups = pdfDictionaries(properties, "OCGs");
    for (QPDFObjectHandle group : groups)
        states->listed.insert(group);

    QPDFObjectHandle configuration = pdfKey(properties, "D");
    if (!configuration.isDictionary())
        return states;
    states->allOffExcept = pdfNameIs(configuration, "BaseState", "OFF");
    for (QPDFObjectHandle group : pdfDictionaries(configuration, "OFF"))
        states->off.insert(group);
    // With /OCGs A, B, C and /ON B, groups A and C end up off. A group in both /OFF and /ON stays
    // off, since /ON never removes anything from `off`.
    if (states->allOffExcept) {
        PdfObjectSet on;
        for (QPDFObjectHandle group : pdfDictionaries(configuration, "ON"))
            on.insert(group);
        for (QPDFObjectHandle group : groups)
            if (!on.contains(group))
                states->off.insert(group);
    }

    // Usage rules a viewer may apply when viewing only widen `unsure`.
    for (QPDFObjectHandle usage : pdfDictionaries(configuration, "AS")) {
        if (!pdfNameIs(usage, "Event", "View"))
            continue;
        const std::vector<std::string> categories = pdfNames(usage, "Category").value_or(std::vector<std::string>{});
        for (QPDFObjectHandle group : pdfDictionaries(usage, "OCGs")) {
            QPDFObjectHandle groupUsage = pdfKey(group, "Usage");
            if (!groupUsage.isDictionary())
                continue;
            for (const std::string& category : categories) {
                QPDFObjectHandle entry = pdfKey(groupUsage, category.c_str());
                if (!entry.isDictionary())
                    continue;
                if (category == "View" || category == "Print" || category == "Export") {
                    // For category View this reads /ViewState in the /View entry; a missing value
                    // counts as on. Here a group becomes unsure only where usage and configuration
                    // differ, such as /ViewState OFF on a group that is on.
                    const bool usageOff = pdfNameIs(entry, (category + "State").c_str(), "OFF");
                    if (usageOff != states->off.contains(group))
                        states->unsure.insert(group);
                } else {
                    // Other categories, such as Zoom or Language, depend on the viewer's own
                    // settings, so an entry alone makes the group unsure.
                    states->unsure.insert(group);
                }
            }
        }
    }
    return states;
}

LayerStates::Expression LayerStates::evaluateExpression(QPDFObjectHandle array, int depth) const
{
    if (depth > deepestExpression)
        return Expression::undecided;
    std::vector<QPDFObjectHandle> elements = pdfElements(array);
    if (elements.empty())
        return Expression::undecided;
    std::string op;
    try {
        if (!elements.front().isName())
            return Expression::undecided;
        op = elements.front().getName();
    } catch (const std::exception&) {
        return Expression::undecided;
    }
    QList<bool> operands;
    for (std::size_t i = 1; i < elements.size(); ++i) {
        QPDFObjectHandle element = elements[i];
        try {
            if (element.isArray()) {
                const Expression inner = evaluateExpression(element, depth + 1);
                // An undecided nested expression is dropped rather than making the whole
                // undecided, so [/Or [/Foo] A] has the state of A alone.
                if (inner != Expression::undecided)
                    operands.append(inner == Expression::shown);
            } else if (element.isDictionary()) {
                operands.append(!off.contains(element));
            }
        } catch (const std::exception&) {
        }
    }
    auto answer = [](bool shown) { return shown ? Expression::shown : Expression::hidden; };
    // /Not reads just its first operand and is undecided without one. With no operands /And is
    // shown and /Or is hidden, as all_of and any_of answer for an empty range.
    if (op == "/Not")
        return operands.isEmpty() ? Expression::undecided : answer(!operands.front());
    if (op == "/And")
        return answer(std::all_of(operands.begin(), operands.end(), [](bool on) { return on; }));
    if (op == "/Or")
        return answer(std::any_of(operands.begin(), operands.end(), [](bool on) { return on; }));
    return Expression::undecided;
}

void expressionLayers(QPDFObjectHandle array, int depth, std::vector<QPDFObjectHandle>& out)
{
    if (depth > deepestExpression)
        return;
    for (QPDFObjectHandle element : pdfElements(array)) {
        try {
            if (element.isArray())
                expressionLayers(element, depth + 1, out);
            else if (element.isDictionary())
                out.push_back(element);
        } catch (const std::exception&) {
        }
    }
}

bool LayerStates::evaluate(QPDFObjectHandle reference) const
{
    if (!isOCMD(reference))
        return !off.contains(reference);
    QPDFObjectHandle expression = pdfKey(reference, "VE");
    if (expression.isArray()) {
        const Expression result = evaluateExpression(expression, 0);
        if (result != Expression::undecided)
            return result == Expression::shown;
    }
    const std::vector<QPDFObjectHandle> groups = pdfDictionaries(reference, "OCGs");
    if (groups.empty())
        return true;
    int on = 0;
    for (QPDFObjectHandle group : groups)
        on += off.contains(group) ? 0 : 1;
    const int count = int(groups.size());
    const std::string policy = pdfName(reference, "P").value_or("");
    // With three groups and one off, `on` is 2 and `count` is 3: AllOn hides, AnyOff shows, AllOff
    // hides. A missing or unknown policy falls through to AnyOn, which shows.
    if (policy == "AllOn")
        return on == count;
    if (policy == "AnyOff")
        return on < count;
    if (policy == "AllOff")
        return on == 0;
    return on > 0;
}

bool LayerStates::isUncertain(QPDFObjectHandle reference) const
{
    if (!isDictionaryObject(reference))
        return false;
    const bool ocmd = isOCMD(reference);
    std::vector<QPDFObjectHandle> groups;
    if (ocmd) {
        groups = pdfDictionaries(reference, "OCGs");
        QPDFObjectHandle expression = pdfKey(reference, "VE");
        if (expression.isArray())
            expressionLayers(expression, 0, groups);
    } else {
        groups.push_back(reference);
    }
    // This comes before the test for an empty `unsure`, because an unlisted group is uncertain
    // even in a document without usage rules.
    for (QPDFObjectHandle group : groups)
        if (!listed.contains(group))
            return true;
    if (unsure.isEmpty())
        return false;
    if (unsure.contains(reference))
        return true;
    if (!ocmd)
        return false;
    // The expression is not searched for unsure groups: once the document has one, an OCMD with a
    // /VE array counts as uncertain.
    if (pdfKey(reference, "VE").isArray())
        return true;
    for (QPDFObjectHandle group : pdfDictionaries(reference, "OCGs"))
        if (unsure.contains(group))
            return true;
    return false;
}

bool LayerStates::visible(QPDFObjectHandle reference, Reading reading) const
{
    switch (reading) {
    case Reading::meant:
        return evaluate(reference);
    case Reading::anyOn: {
        if (!isOCMD(reference))
            return !off.contains(reference);
        // This reading ignores /VE and /P. Without groups it takes the base state, where
        // `evaluate` would show the content.
        const std::vector<QPDFObjectHandle> groups = pdfDictionaries(reference, "OCGs");
        if (groups.empty())
            return !allOffExcept;
        return std::any_of(groups.begin(), groups.end(), [this](QPDFObjectHandle g) { return !off.contains(g); });
    }
    case Reading::asLayer:
        return isOCMD(reference) ? !allOffExcept : !off.contains(reference);
    case Reading::always:
        return true;
    case Reading::never:
        return false;
    }
    return true;
}

namespace {

// The shown states a set of readings gives a reference: bit 0 hidden, bit 1 shown.
int valuesUnder(const LayerStates& states, QPDFObjectHandle reference, LayerDrawing::Readings readings)
{
    // 1 means the readings agree on hidden, 2 that they agree on shown, 3 that they disagree, 0
    // that the set is empty. The loop bound must match the number of Reading values.
    int values = 0;
    for (int r = 0; r < 5; ++r)
        if (readings & (1u << r))
            values |= states.visible(reference, LayerStates::Reading(r)) ? 2 : 1;
    return values;
}

} // namespace

LayerOutcome LayerStates::outcome(QPDFObjectHandle reference, Place place, const LayerDrawing& drawing) const
{
    LayerOutcome result;
    result.shown = evaluate(reference);
    const auto kind = LayerDrawing::kindOf(reference);
    const int values = valuesUnder(*this, reference, drawing.fits[allOffExcept ? 1 : 0][int(place)][int(kind)]);
    // Only 1 and 2 are a clear answer. In an unmeasured LayerDrawing `fits` is all zero, so the
    // layer is assumed drawn but uncertain.
    if (values == 1 || values == 2) {
        result.drawn = values == 2;
        result.uncertain = isUncertain(reference);
    } else {
        result.drawn = true;
        result.uncertain = true;
    }
    return result;
}

bool LayerStates::isRisky(QPDFObjectHandle reference, const LayerDrawing& drawing) const
{
    if (allOffExcept || !evaluate(reference) || isUncertain(reference))
        return true;
    const auto kind = LayerDrawing::kindOf(reference);
    // No place is given, so the layer must be drawn in all four. Index 0 of `fits` is right
    // because a base state of OFF has already returned.
    for (int place = 0; place < 4; ++place)
        if (valuesUnder(*this, reference, drawing.fits[0][place][int(kind)]) != 2)
            return true;
    return false;
}

} // namespace VodudAde
