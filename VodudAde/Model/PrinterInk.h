#pragma once
// Guesses from a printer's name and model whether it is a thermal label
// printer, which prints black only.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace VodudAde::PrinterInk {

struct BrandWords {
    QString brand; // "rollo", "dymo", "zebra", "brother"
    QStringList words;
};

// The keywords of the four label-printer brands, in brand order.
const QList<BrandWords>& brands();
// The brands' keywords in order, then the further words; all lower case,
// a trailing blank being part of a word ("tsc ").
const QStringList& words();

// Lower-cased, "_" read as a blank, a shared printer's " @ computer" cut
// off, white space runs joined into single blanks.
QString normalized(const QString& text);

// True when "<name> <model>", normalised, contains any of the words.
bool isLabelPrinter(const QString& name, const QString& model);

// The override when given, else not a label printer. A printer that prints
// colour uses the ink mode color, any other blackOnly.
bool printsColor(const QString& name, const QString& model, std::optional<bool> override);

} // namespace VodudAde::PrinterInk
