#pragma once
// A real model with an undo stack and a design of chosen lines, for the views
// that edit one line: the source picker and serial controls here, the line
// editor on the Design tab.
#include "Tagsmith/Parts/SourcePicker.h"
#include "TestSupportWidgets/BenchModelTestSupport.h"

#include "Model/BuiltIns.h"

#include <QUndoStack>
#include <gtest/gtest.h>

namespace TagsmithTest {

inline VodudAde::LabelField line(VodudAde::FieldKind kind, const QString& name = {})
{
    VodudAde::LabelField field = VodudAde::LabelField::create(kind);
    field.name = name;
    return field;
}

struct LineFixture : ::testing::Test {
    ModelFolder folder;
    std::unique_ptr<Tagsmith::BenchModel> model = folder.make();
    QUndoStack stack;
    void SetUp() override { model->setUndoStack(&stack); }
    void TearDown() override { model->waitForWrites(); }

    // A design of these lines with the first selected.
    void design(QList<VodudAde::LabelField> fields)
    {
        VodudAde::LabelTemplate tmpl = VodudAde::BuiltIns::blank();
        tmpl.size = {162, 90, VodudAde::LengthUnit::inches};
        tmpl.fields = fields;
        model->setTemplate(tmpl);
        model->setSelectedField(fields.isEmpty() ? std::nullopt : std::optional(fields.first().id));
    }
    VodudAde::LabelField stored(const QUuid& id) { return *model->template_().field(id); }
    Tagsmith::LineBinding binding(const QUuid& id) { return Tagsmith::LineBinding::of(*model->fieldBinding(id)); }
};

} // namespace TagsmithTest
