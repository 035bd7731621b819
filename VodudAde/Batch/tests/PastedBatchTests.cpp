// A pasted FNSKU list made into labels of the built-in FNSKU design, as the
// paste sheet imports it: joined columns, lines bound, "Qty" as quantity.
#include "Batch/AddressColumns.h"
#include "Batch/Batch.h"
#include "Batch/FNSKU.h"
#include "Batch/FieldMapping.h"
#include "Model/BuiltIns.h"

#include <gtest/gtest.h>

using namespace VodudAde;

TEST(PastedBatch, MakesOneLabelPerQuantityWithShortenedTitles)
{
    const auto design = BuiltIns::named("FNSKU Label");
    ASSERT_TRUE(design.has_value());
    // One line for each way of pasting: tabs, a space after a lower-case code, a code that is
    // refused, and commas with a quoted title. The refused line becomes the one problem and leaves
    // no row, so three rows remain.
    const auto pasted = FNSKU::table(QStringLiteral(
        "X001ABCDEF\tSpeckled stoneware coffee mug, 12 oz, handmade in small batches, sage green glaze\t1\t2\n"
        "x001abcdeg Blue mug\n"
        "B00ABC\n"
        "X001ABCDEH,\"Tea towel, linen\",usedgood,0\n"));
    ASSERT_EQ(pasted.problems.size(), 1);

    BatchInput input;
    input.table = AddressColumns::adding(pasted.table);
    // The mapping works from the table's headers, so the table with its joined columns has to be
    // set first.
    input.template_ = FieldMapping::autoMap(*design, input.table->headers);
    input.quantityColumn = QStringLiteral("Qty");
    input.copies = 1;
    input.timeZone = QTimeZone::utc();
    // A fixed date and zone keep the result independent of the computer's clock.
    input.date = QDateTime(QDate(2024, 3, 5), QTime(12, 0), QTimeZone::utc());

    // These point into the template's own list of fields, so the template must not be replaced or
    // its fields changed while they are in use.
    const LabelField* code = nullptr;
    const LabelField* title = nullptr;
    const LabelField* condition = nullptr;
    for (const LabelField& field : input.template_.fields) {
        if (field.source.column() == QStringLiteral("FNSKU"))
            code = &field;
        else if (field.source.column() == QStringLiteral("Title"))
            title = &field;
        else if (field.source.column() == QStringLiteral("Condition"))
            condition = &field;
    }
    ASSERT_TRUE(code && title && condition);

    const BatchSize size = Batch::size(input);
    // The counts follow the rows: 2 as pasted, 1 where no quantity was given, and 0, which makes
    // no label. Labels 0 and 1 therefore both come from the first row, and label 2 from the
    // second.
    EXPECT_EQ(size.rowCounts, (QList<int>{2, 1, 0}));
    const auto labels = Batch::expand(input, std::nullopt, size.rowCounts);
    ASSERT_EQ(labels.size(), 3);
    EXPECT_EQ(labels[0].value(code->id), "X001ABCDEF");
    EXPECT_EQ(labels[0].value(condition->id), "Used - Like New");
    EXPECT_EQ(labels[2].value(code->id), "X001ABCDEG");
    EXPECT_EQ(labels[2].value(condition->id), "New");
    EXPECT_EQ(labels[2].value(title->id), "Blue mug");
    // The title keeps its start and end within the design's 60 characters.
    const QString shortTitle = labels[0].value(title->id);
    // The pasted title has 81 characters, so it must be shortened, while “Blue mug” above passes
    // unchanged. The size counts UTF-16 units, which equal characters for this text.
    EXPECT_LE(shortTitle.size(), FNSKU::titleLimit);
    EXPECT_TRUE(shortTitle.startsWith("Speckled stoneware coffee mug"));
    EXPECT_TRUE(shortTitle.contains(" … "));
    EXPECT_TRUE(shortTitle.endsWith("sage green glaze"));
    EXPECT_TRUE(Batch::issues(labels, input.template_, Batch::issueLimit).isEmpty());
}
