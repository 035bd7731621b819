#pragma once
// One document from several that QPdfWriter wrote: writers that shared
// out the pages of a long document and drew them at the same time are put
// back together.
//
// QPdfWriter's output is plain: numbered objects in turn, each stream's
// length known from where the next object starts, a cross-reference table
// of one section, then the trailer. The parts' objects are numbered again
// into one sequence; the first part keeps its information and catalogue,
// the others' are left out, and one page tree lists every page in the
// order of the whole. Each embedded font subset gets a tag of its own, as
// the parts' tags may repeat. A part is read in the order of its file, a
// block at a time; what is kept for the whole is four bytes an object (where
// it went, for the table) and four a page (the page tree), and for the part
// being copied four more an object. Runs of a part's objects are renumbered
// on several threads, and written in turn.
#include <QIODevice>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace VodudAde::PdfJoin {

// Part k of n holds pages k, k + n, k + 2n, … of the whole, in turn. Each
// part must be open for reading and seekable; `out` open for writing.
// Nothing when joined, or what stopped it.
std::optional<QString> join(std::span<QIODevice* const> parts, QIODevice& out);

// The same where writer k of n wrote pages k, k + n, k + 2n, … in turn
// into several parts, one after the other.
std::optional<QString> join(std::span<const std::vector<QIODevice*>> writers, QIODevice& out);

// The same where page p of the whole was written by writer writerOf[p]:
// each writer's pages in turn, in the order of the whole.
std::optional<QString> join(std::span<const std::vector<QIODevice*>> writers, std::span<const quint8> writerOf,
                            QIODevice& out);

} // namespace VodudAde::PdfJoin
