#pragma once
// Envelopes as one PDF: a page per envelope at the envelope's size, laid
// wide, neither turned nor nudged and without background, for a print shop
// or for printing later at actual size.
#include "Envelopes/EnvelopeDesign.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <expected>
#include <functional>

namespace VodudAde::EnvelopeExport {

// Each envelope is its address lines. With `flaps` every page is the back
// flap (the return lines) instead of a front. Fails for an empty list, with
// the reason to show.
std::expected<void, QString> write(QIODevice& out, const QList<QStringList>& envelopes,
                                   const QStringList& returnLines, const EnvelopeDesign& design, bool flaps);
// As write, for `count` envelopes whose lines `envelope` gives by index, so
// that a long run needn't hold them all as lists.
std::expected<void, QString> write(QIODevice& out, std::int64_t count,
                                   const std::function<QStringList(std::int64_t index)>& envelope,
                                   const QStringList& returnLines, const EnvelopeDesign& design, bool flaps);
std::expected<QByteArray, QString> pdf(const QList<QStringList>& envelopes, const QStringList& returnLines,
                                       const EnvelopeDesign& design, bool flaps);

} // namespace VodudAde::EnvelopeExport
