#pragma once
// One walk through a content stream, operator by operator, following the
// forms it draws. Set up in one of three ways it answers one question:
//  - layer mode (layers given): would the renderer draw content viewers hide
//    (`showsHidden`) or skip content viewers show (`losesShown`)?
//  - letter count (no layers): how many bytes of text the page's own stream
//    shows (`letters`); XObjects are never entered.
//  - text mode (`startText`): what text an appearance stream shows, and
//    whether it can be read for sure (`unreadable`).
// A scan object is used once, by one thread.
#include "Pdf/FontText.h"
#include "Pdf/LayerDrawing.h"
#include "Pdf/LayerStates.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace VodudAde {

class ContentScan {
public:
    // `drawing` is consulted only in layer mode; by default the process's
    // measurement.
    explicit ContentScan(LayerStates* layers = nullptr, const LayerDrawing* drawing = nullptr);
    ~ContentScan();

    // Scans a page's content with the page's (inherited) resources.
    void scan(QPDFObjectHandle page);
    // Text mode: scans an appearance stream drawn with `resources`, inside
    // a page whose resources are `pageResources` (may be null).
    void scanText(QPDFObjectHandle stream, QPDFObjectHandle resources, QPDFObjectHandle pageResources, bool strict);

    bool showsHidden = false;
    bool losesShown = false;
    long long letters = 0;
    std::optional<QString> text;
    bool unreadable = false;

private:
    struct Walker;
    friend struct Walker;
    struct Skip {
        int depth = 0;
        qsizetype tags = 0;
    };

    void run(QPDFObjectHandle streams);
    QPDFObjectHandle lookup(const char* category, const std::string& name) const;
    void pushGroup(QPDFObjectHandle dictionary, bool taggedOC);
    void popGroup();
    void markDrawn();
    void enterXObject(QPDFObjectHandle stream);
    void followForm(QPDFObjectHandle stream);
    void showString(const std::string& bytes);
    void setFont(const std::string& name);
    bool strictText() const { return text && strict; }
    bool anyHidden() const;
    const LayerDrawing& drawing();

    LayerStates* layers = nullptr;
    const LayerDrawing* measuredDrawing = nullptr;
    QList<bool> hides;
    QList<bool> unsureDepth;
    std::optional<Skip> skip;
    int depth = 0;
    PdfObjectSet blocks;
    QList<QPDFObjectHandle> resources;
    QPDFObjectHandle font;
    PdfObjectMap<FontText::CodeMap> maps;
    PdfObjectMap<std::shared_ptr<FontText::SimpleTable>> simple;
    bool strict = false;
    QList<QPDFObjectHandle> path;
    int followed = 0;
    std::size_t bytesRead = 0;
    std::unique_ptr<QPDF> scratch;
};

} // namespace VodudAde
