// The editor model's markdown actions (mark one row, switch the markdown on
// or off, every row or chosen rows) and the making of labels from pasted
// FNSKU codes. Each is one named undo step.
#include "Tagsmith/Models/BenchModel.h"

#include "Batch/FieldMapping.h"
#include "Model/BuiltIns.h"

#include <algorithm>

using namespace VodudAde;

namespace Tagsmith {

namespace {

// The markdown a first marked row or the switch starts with.
Markdown startingMarkdown()
{
    return Markdown{Markdown::Kind::percent, 25, Markdown::Rounding::exact};
}

} // namespace

bool BenchModel::isFNSKULabel() const
{
    return std::ranges::any_of(m_template.fields, [](const LabelField& field) {
        return field.kind == FieldKind::barcode && FieldMapping::normalize(field.name) == u"fnsku";
    });
}

bool BenchModel::hasPriceLine() const
{
    return std::ranges::any_of(m_template.fields,
                               [](const LabelField& field) { return field.kind == FieldKind::price; });
}

void BenchModel::toggleMarkdownRow(int row)
{
    if (!makeBatchInput().usesSheet())
        return;
    registerUndo(UndoAction::markDownRow);
    if (!m_markdown)
        setMarkdown(startingMarkdown());
    QSet<int> rows = m_markdownRows.value_or(QSet<int>());
    if (!rows.remove(row))
        rows.insert(row);
    // Unmarking the last row leaves an empty set: the markdown then applies
    // to no row rather than to every row.
    setMarkdownRows(rows);
}

void BenchModel::setMarkdownOn(bool on)
{
    if (on == m_markdown.has_value())
        return;
    registerUndo(on ? UndoAction::markDownPrices : UndoAction::removeMarkdown);
    setMarkdown(on ? std::optional<Markdown>(startingMarkdown()) : std::nullopt);
    setMarkdownRows(std::nullopt);
}

void BenchModel::setMarkdownChosenRows(bool chosen)
{
    if (!m_markdown || chosen == m_markdownRows.has_value())
        return;
    registerUndo(UndoAction::chooseRows);
    setMarkdownRows(chosen ? std::optional<QSet<int>>(QSet<int>{m_previewRow}) : std::nullopt);
}

void BenchModel::pasteFNSKUCodes(const SpreadsheetTable& table)
{
    if (table.rows.isEmpty())
        return;
    // Both steps land in one macro, so one Undo takes the whole paste back.
    const bool grouped = m_undoStack != nullptr;
    if (grouped)
        m_undoStack->beginMacro(undoName(UndoAction::importSpreadsheet));
    if (!isFNSKULabel()) {
        const auto& builtIns = BuiltIns::templates();
        const auto fnsku = std::ranges::find_if(
            builtIns, [](const LabelTemplate& tmpl) { return tmpl.name == u"FNSKU Label"; });
        if (fnsku != builtIns.end()) {
            registerUndo(UndoAction::pasteFNSKUCodes);
            setTemplate(*fnsku);
            setBaseTemplateID(fnsku->id);
        }
    }
    applyImport(ImportedFile{table, std::nullopt, {}});
    setQuantityColumn(QStringLiteral("Qty"));
    if (grouped && m_undoStack)
        m_undoStack->endMacro();
}

} // namespace Tagsmith
