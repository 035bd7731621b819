#include "Envelopes/EnvelopeExport.h"

#include "Envelopes/EnvelopeRenderer.h"
#include "Output/PdfPages.h"

#include <QBuffer>

namespace VodudAde::EnvelopeExport {

std::expected<void, QString> write(QIODevice& out, std::int64_t count,
                                   const std::function<QStringList(std::int64_t index)>& envelope,
                                   const QStringList& returnLines, const EnvelopeDesign& design, bool flaps)
{
    if (count <= 0)
        return std::unexpected(QStringLiteral("There are no envelopes to save."));
    const QSizeF size = design.envelope().qSize();
    const auto written = PdfPages::write(
        out, size, count,
        [&](std::int64_t index, Canvas& canvas) {
            if (flaps)
                EnvelopeRenderer::drawFlap(returnLines, design, size, canvas);
            else
                EnvelopeRenderer::drawFront(envelope(index), returnLines, design, size, canvas);
        },
        {}, PdfPages::Info::creatorOnly);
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
    if (auto written = write(buffer, envelopes, returnLines, design, flaps); !written)
        return std::unexpected(written.error());
    buffer.close();
    return bytes;
}

} // namespace VodudAde::EnvelopeExport
