/*
 * Draws envelopes as PDF pages onto a device. The list form of write and pdf both end in the
 * counted write, which hands PdfPages one drawing function per page; pdf collects the output in
 * memory.
 */
#include "Envelopes/EnvelopeExport.h"

#include "Envelopes/EnvelopeRenderer.h"
#include "Output/PdfPages.h"

#include <QBuffer>

namespace VodudAde::EnvelopeExport {

std::expected<void, QString> write(QIODevice& out, std::int64_t count,
                                   const std::function<QStringList(std::int64_t index)>& envelope,
                                   const QStringList& returnLines, const EnvelopeDesign& design, bool flaps)
{
    // Refused before `out` is touched, so an empty run writes nothing.
    if (count <= 0)
        return std::unexpected(QStringLiteral("There are no envelopes to save."));
    const QSizeF size = design.envelope().qSize();
    // The lines are taken in turn here and drawn by the page's writer: a
    // long list's drawing and compressing is shared among several.
    const auto written = PdfPages::write(
        out, size, count,
        [&](std::int64_t index) -> std::function<void(Canvas&)> {
            // The same return lines go on each of the `count` pages, and `envelope` is not called
            // at all.
            if (flaps)
                return [&](Canvas& canvas) { EnvelopeRenderer::drawFlap(returnLines, design, size, canvas); };
            // The lines are held by value, as each page needs its own. The rest is captured by
            // reference and is valid just while this call runs.
            return [&, lines = envelope(index)](Canvas& canvas) {
                EnvelopeRenderer::drawFront(lines, returnLines, design, size, canvas);
            };
        },
        PdfPages::writersFor(count, PdfPages::Drawing::byWriters), {}, PdfPages::Info::creatorOnly);
    if (!written)
        return std::unexpected(written.error().message);
    return {};
}

std::expected<void, QString> write(QIODevice& out, const QList<QStringList>& envelopes,
                                   const QStringList& returnLines, const EnvelopeDesign& design, bool flaps)
{
    return write(
        out, envelopes.size(), [&](std::int64_t index) { return envelopes[qsizetype(index)]; }, returnLines, design,
        flaps);
}

std::expected<QByteArray, QString> pdf(const QList<QStringList>& envelopes, const QStringList& returnLines,
                                       const EnvelopeDesign& design, bool flaps)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // On failure the bytes gathered so far are dropped and the reason alone is returned.
    if (auto written = write(buffer, envelopes, returnLines, design, flaps); !written)
        return std::unexpected(written.error());
    buffer.close();
    return bytes;
}

} // namespace VodudAde::EnvelopeExport
