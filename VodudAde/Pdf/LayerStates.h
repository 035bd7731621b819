#pragma once
// A document's optional-content layers as its default configuration sets
// them: which groups are off, which a viewer may switch through usage rules,
// which the document lists. Asked, for any /OC target met on a page, whether
// viewers show it and whether that answer is certain. Objects are known by
// identity, so a state is only meaningful for the document it was built from.
#include "Pdf/PdfObjects.h"

#include <qpdf/QPDF.hh>

#include <memory>
#include <vector>

namespace VodudAde {

struct LayerDrawing;

struct LayerOutcome {
    bool shown = true;     // by the standard's rules
    bool drawn = true;     // by the renderer
    bool uncertain = false;
    bool operator==(const LayerOutcome&) const = default;
};

class LayerStates {
public:
    // Layered content that may draw differently: reachable by a content
    // scan (marked-content properties, XObjects), or elsewhere (patterns,
    // Type 3 fonts, soft masks).
    struct Risk {
        bool content = false;
        bool elsewhere = false;
        bool operator==(const Risk&) const = default;
    };
    enum class Expression { shown, hidden, undecided };
    // How a renderer may read a layer reference.
    enum class Reading { meant, anyOn, asLayer, always, never };
    enum class Place { content, contentInBlock, block, blockInBlock };

    // None when the document has no catalog or no /OCProperties dictionary.
    static std::unique_ptr<LayerStates> make(QPDF& document);

    bool allOffExcept = false;
    PdfObjectSet off;
    PdfObjectSet unsure;
    PdfObjectSet listed;
    PdfObjectMap<Risk> risks; // filled by resourceRisk only

    bool evaluate(QPDFObjectHandle reference) const;
    Expression evaluateExpression(QPDFObjectHandle array, int depth) const;
    bool isUncertain(QPDFObjectHandle reference) const;

    // The shown state of a reference under one reading.
    bool visible(QPDFObjectHandle reference, Reading reading) const;
    // Shown by the rules, drawn by the renderer as `drawing` measured it.
    LayerOutcome outcome(QPDFObjectHandle reference, Place place, const LayerDrawing& drawing) const;
    bool isRisky(QPDFObjectHandle reference, const LayerDrawing& drawing) const;
    // The risk of a resources dictionary, remembered in `risks`.
    Risk resourceRisk(QPDFObjectHandle resources, const LayerDrawing& drawing);
};

// /Type is exactly the name OCMD.
bool isOCMD(QPDFObjectHandle dictionary);
// Appends every group dictionary of a /VE expression, 16 levels at most.
void expressionLayers(QPDFObjectHandle array, int depth, std::vector<QPDFObjectHandle>& out);

} // namespace VodudAde
