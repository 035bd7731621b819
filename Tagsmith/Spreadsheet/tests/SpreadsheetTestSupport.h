#pragma once
// A model with an undo stack, tables imported as the user would, and a text
// measure whose widths are known: 7 points a character in cells, 8 in
// header names, 6 in captions.
#include "Tagsmith/Spreadsheet/SheetGrid.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Model/BuiltIns.h"

#include <QUndoStack>
#include <gtest/gtest.h>

namespace SpreadsheetTest {

inline qreal fixedMeasure(const QString& text, Tagsmith::Spreadsheet::GridText style)
{
    using Tagsmith::Spreadsheet::GridText;
    const qreal perCharacter = style == GridText::body ? 7 : style == GridText::header ? 8 : 6;
    return text.size() * perCharacter;
}

struct ModelFixture : ::testing::Test {
    TagsmithTest::ModelFolder folder;
    std::unique_ptr<Tagsmith::BenchModel> model = folder.make();
    QUndoStack stack;

    void SetUp() override { model->setUndoStack(&stack); }
    void TearDown() override { model->waitForWrites(); }

    VodudAde::LabelTemplate builtIn(const QString& name)
    {
        auto tmpl = VodudAde::BuiltIns::named(name);
        EXPECT_TRUE(tmpl) << name.toStdString();
        return tmpl.value_or(VodudAde::LabelTemplate{});
    }
    // Imports the table as the importer does: one undo step, the Spreadsheet tab.
    void import(const VodudAde::SpreadsheetTable& table)
    {
        model->applyImport(Tagsmith::BenchModel::ImportedFile{table, std::nullopt, {}});
    }
    // A price tag over Name, Price, Qty rows: Mug 4.50 × 2 and so on.
    void importStock(int rows = 4, const QString& source = QStringLiteral("stock.csv"))
    {
        model->chooseTemplate(builtIn(QStringLiteral("Price Tag")));
        QList<QStringList> cells;
        const QStringList names{"Mug", "Teapot", "Bowl", "Plate"};
        for (int i = 0; i < rows; ++i)
            cells.append({names[i % names.size()], QString::number(4 + i) + QStringLiteral(".50"), QStringLiteral("1")});
        import(VodudAde::SpreadsheetTable({"Name", "Price", "Qty"}, cells, source));
    }
};

} // namespace SpreadsheetTest
