/*
 * Draws single labels of a batch on request, replaying drawings recorded ahead when requests come
 * in order. A request that follows the last one with the same ink starts or continues the
 * preparing; any other drops it and draws directly. One lock covers the whole draw, so callers
 * take turns.
 */
#include "Output/PreparedLabels.h"

#include "Core/Background.h"
#include "Render/LabelRenderer.h"

namespace VodudAde {

PreparedLabels::PreparedLabels(QList<ResolvedLabel> labels, LabelTemplate tmpl)
    : m_labels(std::move(labels)), m_template(std::move(tmpl))
{
}

PreparedLabels::~PreparedLabels() = default;

void PreparedLabels::draw(qsizetype index, Canvas& canvas, InkMode ink)
{
    if (index < 0 || index >= m_labels.size())
        return;
    const std::lock_guard lock(m_drawing);
    const bool inTurn = index == m_next && ink == m_ink;
    m_next = index + 1;
    m_ink = ink;
    if (!inTurn)
        m_prepared.reset();
    if (inTurn && !m_prepared) {
        // The recording lambda reads m_start through this, so it changes only while m_prepared is
        // empty. Preparing begun at label 5 hands out label 5 as take(0) and label 6 as take(1).
        m_start = index;
        m_prepared = std::make_unique<Prepared<DisplayList>>(m_labels.size() - index, [this, ink](std::int64_t i) {
            DisplayList list;
            Canvas recording(list, QSizeF(m_template.size.width, m_template.size.height));
            LabelRenderer::draw(m_labels[m_start + i], m_template, recording, ink);
            return list;
        });
    }
    if (m_prepared) {
        std::optional<DisplayList> list;
        try {
            list = m_prepared->take(index - m_start);
        } catch (...) {
            // Preparing it on the pool failed (memory ran out, say): it is
            // drawn here instead, and the next one starts the preparing again.
            Background::currentFailure();
            m_prepared.reset();
        }
        if (list) {
            list->replay(canvas);
            return;
        }
    }
    LabelRenderer::draw(m_labels[index], m_template, canvas, ink);
}

} // namespace VodudAde
