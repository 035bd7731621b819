#include "Envelopes/EnvelopeExport.h"

#include "Envelopes/EnvelopeRenderer.h"
#include "Output/PdfPages.h"

#include <QBuffer>

namespace VodudAde::EnvelopeExport {

std::expected<void, QString> write(QIODevice& out, const QList<QStringList>& envelopes,
                                   const QStringList& returnLines, const EnvelopeDesign& design, bool flaps)
{
    if (envelopes.isEmpty())
        return std::unexpected(QStringLiteral("There are no envelopes to save."));
    const QSizeF size = design.envelope().qSize();
    const auto written = PdfPages::write(
        out, size, envelopes.size(),
        [&](std::int64_t index, Canvas& canvas) {
            if (flaps)
                EnvelopeRenderer::drawFlap(returnLines, design, size, canvas);
            else
                EnvelopeRenderer::drawFront(envelopes[qsizetype(index)], returnLines, design, size, canvas);
        },
        {}, PdfPages::Info::creatorOnly);
    if (!written)
        return std::unexpected(written.error().message);
    return {};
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
