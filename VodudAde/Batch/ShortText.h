#pragma once
// Shortening a text in the middle to a character limit, keeping its start and end.
#include <QString>

namespace VodudAde::ShortText {

// Characters are grapheme clusters. The text is trimmed of white space and
// line breaks; a text within the limit (or any text when the limit is 0 or
// less) is otherwise unchanged. Below a limit of 8 the start is kept with
// "…"; otherwise the start and end are kept around " … ", each cut at a word
// boundary when one lies near the cut.
QString middle(const QString& text, int limit);

} // namespace VodudAde::ShortText
