#pragma once
// Pasted lists of FNSKU codes (the warehouse's 10-character item codes),
// the condition words shared with marketplace reports, and the size rule
// for FNSKU labels.
#include "Import/SpreadsheetTable.h"

#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

namespace VodudAde {

struct LabelSize;

namespace FNSKU {

// "FNSKU", "Title", "Condition", "Qty".
const QStringList& headers();
// The longest title an FNSKU label shows, in characters.
inline constexpr int titleLimit = 60;

struct Pasted {
    SpreadsheetTable table;     // named "Pasted FNSKUs"
    QStringList problems;       // one sentence per rejected line, in line order, as many as were kept
    qsizetype problemCount = 0; // every rejected line, its sentence kept or not
};

// One code a line, optionally followed by title, condition and quantity
// (separated by tabs, commas, or for the title a space). The sentences of
// the first `keptProblems` rejected lines are kept, the others only
// counted: a list of millions of lines that are not codes shows a few.
Pasted table(const QString& pasted, qsizetype keptProblems = std::numeric_limits<qsizetype>::max());

// The longest line a pasted list is read with, in characters. A code with
// its title, condition and quantity is a few hundred at most; a longer line
// is some other text, and laying out one of megabytes takes seconds.
inline constexpr qsizetype longestLine = 10000;
// The 1-based number of the first line of `pasted` longer than
// `longestLine` characters; none when every line fits.
std::optional<qsizetype> overlongLine(QStringView pasted);

// Exactly 10 ASCII upper-case letters and digits.
bool isValid(const QString& code);
// Trimmed of white space and line breaks, upper-cased.
QString normalize(const QString& code);
// A condition as a report writes it to the condition as printed ("11" and
// "newitem" give New, "Used – Like New" gives Used - Like New); other words
// are kept, trimmed of spaces and tabs.
QString condition(const QString& text);
// Shorter side 0.99 to 2.01 in, longer side 1.99 to 3.01 in.
bool sizeIsAllowed(const LabelSize& size);
bool sizeIsAllowed(double width, double height);

} // namespace FNSKU
} // namespace VodudAde
