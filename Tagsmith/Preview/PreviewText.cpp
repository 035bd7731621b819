/*
 * Builds the texts and scales of the preview tab straight from the editor model and keeps no
 * state, so a call reads the model as it is at that moment. Parts that may not apply are collected
 * in a string list and joined at the end, so a missing part leaves no stray separator. Captions
 * and problem lines take their row numbers from one conversion and so name the same line of the
 * source file. Only the step back to the designer changes the model.
 */
#include "Tagsmith/Preview/PreviewText.h"

#include "Model/LabelTemplate.h"

#include <QStringList>
#include <algorithm>

namespace Tagsmith::Preview {

using namespace VodudAde;

namespace {

const QString dot = QStringLiteral(" · ");

// "1 label", "1200 labels": the count in plain digits, as everywhere in the application.
QString counted(qint64 n, const QString& word)
{
    return QString::number(n) + u' ' + word + (n == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

double thumbnailZoom(const LabelSize& size)
{
    // Written as a negated comparison so that NaN is caught too; `<= 0` would let it through to
    // the division.
    if (!(size.width > 0) || !(size.height > 0))
        return 0;
    // The smaller ratio wins, so both sides fit: 288 × 432 gives min(0.80, 0.60) = 0.60.
    return std::min(thumbnailWidth / size.width, thumbnailHeight / size.height);
}

double sheetScale(Paper paper)
{
    return sheetPictureWidth / PaperInfo::size(paper).width();
}

QSizeF sheetPictureSize(Paper paper)
{
    return PaperInfo::size(paper) * sheetScale(paper);
}

std::int64_t sourceRow(const BenchModel& model, std::optional<int> row)
{
    if (!row)
        return 0;
    if (const auto& table = model.table())
        return table->rowNumber(*row);
    return std::int64_t(*row) + 2;
}

QString detailText(const BenchModel& model)
{
    const LabelTemplate& tmpl = model.template_();
    QStringList parts;
    // A sheet name without a known layout gives no value here, and the line then starts with the
    // label's size.
    if (const auto layout = sheetLayout(tmpl)) {
        parts << QStringLiteral("Avery ") + layout->id;
        parts << counted(model.sheetCount().value_or(0), QStringLiteral("sheet")) + QStringLiteral(" from label ")
                + QString::number(model.sheetStart());
    } else {
        parts << tmpl.size.name();
    }
    if (model.makeBatchInput().usesSheet()) {
        // Relies on usesSheet() being true only while the model has a table.
        const auto& table = *model.table();
        parts << QString::number(table.rows.size()) + QStringLiteral(" rows from ") + table.sourceName;
    }
    if (model.copies() > 1)
        parts << QString::number(model.copies()) + QStringLiteral(" copies of each");
    // The count can run ahead of the labels made; the line then says how many there are.
    if (model.labels().size() < model.size().count)
        parts << QStringLiteral("showing ") + QString::number(model.labels().size());
    return parts.join(dot);
}

QString problemText(const BenchModel& model, qsizetype count)
{
    if (!model.makeBatchInput().usesSheet())
        return QStringLiteral("Barcode problem");
    const QString number = QString::number(count) + (count >= 200 ? QStringLiteral("+") : QString());
    return number + (count == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"))
        + QStringLiteral(" with barcode problems");
}

QString problemLine(const BenchModel& model, const BatchIssue& issue)
{
    return QStringLiteral("Row ") + QString::number(sourceRow(model, issue.row)) + QStringLiteral(": ")
        + issue.message;
}

QString problemTooltip(const BenchModel& model)
{
    const QList<BatchIssue> problems = model.problems();
    QStringList lines;
    // mid() stops at the end of a shorter list, so fewer than 8 problems need no check.
    for (const BatchIssue& issue : problems.mid(0, 8))
        lines << problemLine(model, issue);
    return lines.join(u'\n');
}

QString caption(const BenchModel& model, const ResolvedLabel& label)
{
    // The index is 0-based, the number shown 1-based.
    QStringList parts{QString::number(qint64(label.index) + 1)};
    if (label.row)
        parts << QStringLiteral("row ") + QString::number(sourceRow(model, label.row));
    // Copies count from 1, and the first one is left unmarked.
    if (label.copy > 1)
        parts << QStringLiteral("copy ") + QString::number(label.copy);
    if (label.serial)
        parts << u'#' + model.template_().serial.format(*label.serial);
    return parts.join(dot);
}

QString sheetCaption(int index, qsizetype labels)
{
    return QStringLiteral("Sheet ") + QString::number(index + 1) + dot + counted(labels, QStringLiteral("label"));
}

QString sheetAccessibleName(int index, const QList<SheetPages::Slot>& sheetSlots)
{
    return QStringLiteral("Sheet ") + QString::number(index + 1) + QStringLiteral(", ")
        + QString::number(sheetSlots.size()) + QStringLiteral(" labels, from position ")
        + QString::number(sheetSlots.isEmpty() ? 1 : sheetSlots.first().position);
}

void showInDesign(BenchModel& model, const ResolvedLabel& label)
{
    // The row is set before the tab, so the designer already previews the right label when it
    // comes to the front.
    if (label.row && *label.row != model.previewRow())
        model.setPreviewRow(*label.row);
    if (model.tab() != BenchModel::Tab::design)
        model.setTab(BenchModel::Tab::design);
}

} // namespace Tagsmith::Preview
