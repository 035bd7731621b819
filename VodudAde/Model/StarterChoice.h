#pragma once
// The cards of the welcome guide: what the user is making, the built-in
// template it starts on, the tab it opens and what to do next.
#include "Model/Enumeration.h"
#include "Model/LabelTemplate.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace VodudAde {

enum class StarterChoice {
    priceTags,
    barcodes,
    qrCodes,
    sellerLabels,
    fbaLabels,
    shippingPDF,
    returnAddress,
    shippingStickers,
    mailing,
    nameTags,
    fileFolders,
    pantry,
    moving,
    giftTags,
    kidsNames,
    blank,
    browse,
};

// The headings the cards are grouped under.
enum class StarterChoiceGroup { shop, shipping, home, school, other };

// The tab of the main window a choice opens.
enum class StarterChoiceDestination { design, spreadsheet, pdfTo4x6 };

template <>
struct EnumCases<StarterChoice> {
    static constexpr std::array cases{
        StarterChoice::priceTags,     StarterChoice::barcodes,         StarterChoice::qrCodes,
        StarterChoice::sellerLabels,  StarterChoice::fbaLabels,        StarterChoice::shippingPDF,
        StarterChoice::returnAddress, StarterChoice::shippingStickers, StarterChoice::mailing,
        StarterChoice::nameTags,      StarterChoice::fileFolders,      StarterChoice::pantry,
        StarterChoice::moving,        StarterChoice::giftTags,         StarterChoice::kidsNames,
        StarterChoice::blank,         StarterChoice::browse};
};

template <>
struct EnumCases<StarterChoiceGroup> {
    static constexpr std::array cases{StarterChoiceGroup::shop, StarterChoiceGroup::shipping,
                                      StarterChoiceGroup::home, StarterChoiceGroup::school,
                                      StarterChoiceGroup::other};
};

template <>
struct EnumCases<StarterChoiceDestination> {
    static constexpr std::array cases{StarterChoiceDestination::design, StarterChoiceDestination::spreadsheet,
                                      StarterChoiceDestination::pdfTo4x6};
};

// The case name; also the choice's identity.
QString rawValue(StarterChoice choice);
QString rawValue(StarterChoiceGroup group);
QString rawValue(StarterChoiceDestination destination);

StarterChoiceGroup group(StarterChoice choice);
// The card's heading, one-line subtitle and icon (a symbol name).
QString title(StarterChoice choice);
QString detail(StarterChoice choice);
QString icon(StarterChoice choice);
// The sentence shown once the choice is picked.
QString next(StarterChoice choice);

// The name of the built-in template the choice starts on; none for the PDF
// tab and for browsing. The blank choice reads the blank template's name.
std::optional<QString> templateName(StarterChoice choice);
// That built-in template, looked up by name; none when there is no name or
// no built-in template has it.
std::optional<LabelTemplate> starterTemplate(StarterChoice choice);
StarterChoiceDestination destination(StarterChoice choice);

// "For your shop", "For shipping", "For home and office", "For school and
// kids", "Other".
QString title(StarterChoiceGroup group);
// The choices under this heading, in card order.
QList<StarterChoice> choices(StarterChoiceGroup group);

} // namespace VodudAde
