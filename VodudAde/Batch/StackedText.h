#pragma once
// A text with every word on a line of its own.
#include <QString>

namespace VodudAde::StackedText {

// Splits at spaces, line feeds, tabs and carriage returns, drops empty
// pieces and joins the words with line feeds.
QString lines(const QString& text);

// The number of line-feed-separated lines, empty lines included; at least 1.
int count(const QString& text);

} // namespace VodudAde::StackedText
