#pragma once
// Proof that a converted label still scans: the payloads read on the source
// crop against those read on the label as the printer will get it.
#include "Shipping/PrintedCheck.h"
#include "Shipping/ShippingSource.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace VodudAde {

struct ConversionCheck {
    QSet<QString> before; // read on the source crop at 300 dpi
    QSet<QString> after;  // read on the converted label at the printer's dpi; when
                          // every payload of `before` reads there, perhaps not
                          // the others
    bool shrunk = false;  // the converted label's drawing spans less than a
                          // quarter of the label either way: a speck
    // The label page as it prints, read whole, for judging the pages
    // together (PrintedCheck); none when no page was drawn to look at.
    std::optional<PrintedCheck::Printed> printed = std::nullopt;

    bool operator==(const ConversionCheck&) const = default;

    // The sharpness the source crop is read at.
    static constexpr double sourceDPI = 300;

    // Reads the crop of the source page at 300 dpi, then the converted label
    // as the printer gets it: at its print resolution, without antialiasing.
    static ConversionCheck run(const ShippingSourcePage& page, const QRectF& crop, QuarterTurn turn,
                               const QSizeF& size, std::int64_t dpi);
    // Starts reading the crop of the source page as `run` would, on the
    // source's pool for reads ahead, when it has one and its budget allows;
    // `run` on that crop then takes the result.
    static void readAhead(const ShippingSourcePage& page, const QRectF& crop);

    // Payloads of `before` missing from `after`, sorted.
    QStringList lost() const;
    bool isOK() const { return lost().isEmpty(); }
    // Whether the check leaves the label in doubt though nothing was lost: no
    // barcode read on the PDF to compare, or a label shrunk to a speck.
    bool isUnsure() const { return before.isEmpty() || shrunk; }
    // One line for the user.
    QString summary() const;
};

size_t qHash(const ConversionCheck& check, size_t seed = 0);

} // namespace VodudAde
