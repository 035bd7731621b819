#pragma once
// The labels of a print job, drawn page after page with each label recorded
// ahead on a pool of threads: the print loop only plays them back onto the
// printer's pages. Labels asked for out of turn (a preview scrolled about)
// are drawn directly; two in a row start the preparing again from there.
// Every label is recorded and played back, or drawn, exactly as
// LabelRenderer::draw draws it.
#include "Batch/ResolvedLabel.h"
#include "Core/Prepared.h"
#include "Model/InkMode.h"
#include "Model/LabelTemplate.h"
#include "Render/Canvas.h"

#include <QList>
#include <memory>
#include <mutex>

namespace VodudAde {

class PreparedLabels {
public:
    PreparedLabels(QList<ResolvedLabel> labels, LabelTemplate tmpl);
    ~PreparedLabels();
    PreparedLabels(const PreparedLabels&) = delete;
    PreparedLabels& operator=(const PreparedLabels&) = delete;

    qsizetype size() const { return m_labels.size(); }
    // Draws label `index` (LabelRenderer::draw) onto `canvas` in `ink`.
    void draw(qsizetype index, Canvas& canvas, InkMode ink);

private:
    const QList<ResolvedLabel> m_labels;
    const LabelTemplate m_template;
    std::unique_ptr<Prepared<DisplayList>> m_prepared;
    qsizetype m_start = 0;  // the label the preparing began at
    qsizetype m_next = -1;  // the label expected next
    InkMode m_ink = InkMode::color;
    std::mutex m_drawing; // views may draw from more than one thread
};

} // namespace VodudAde
