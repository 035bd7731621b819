#pragma once
// The header key: the one form in which column titles and line names are
// compared with lists of known names.
#include <QString>

namespace VodudAde::FieldMapping {

// Lower-cases the text (locale-independent) and keeps only its letters,
// combining marks and numbers of any script, in order: "Sale Price ($)"
// gives "saleprice", "SKU-2" gives "sku2".
QString normalize(const QString& text);

} // namespace VodudAde::FieldMapping
