#pragma once
// The header key: the one form in which column titles and line names are
// compared with lists of known names.
#include <QString>

namespace VodudAde::FieldMapping {

// Lower-cases the text (locale-independent) and keeps only its letters,
// combining marks and numbers of any script, in order: "Sale Price ($)"
// gives "saleprice", "SKU-2" gives "sku2". A title of more than
// longestKeyed UTF-16 units is keyed by its beginning followed by a
// fingerprint of the whole (never a letter or number): it still begins with
// the key of its beginning, and equals only the key of the same title.
QString normalize(const QString& text);

inline constexpr qsizetype longestKeyed = 4096;

} // namespace VodudAde::FieldMapping
