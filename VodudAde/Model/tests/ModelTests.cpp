#include "Model/LabelTemplate.h"
#include "Model/SizePreset.h"

#include <gtest/gtest.h>

using namespace VodudAde;

TEST(LabelField, NewPriceLine)
{
    const LabelField a = LabelField::create(FieldKind::price);
    EXPECT_EQ(a.name, "Price");
}
