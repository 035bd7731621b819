// Addresses read from tables and the label table made from addresses.
#include "Addresses/AddressImport.h"
#include "Addresses/AddressTidy.h"

#include <gtest/gtest.h>

using namespace VodudAde;

TEST(AddressImport, Cell)
{
    const QStringList row{"  a  ", "\r\n b\t\n", "", "\u2003c\u00A0"};
    const struct {
        std::optional<qsizetype> column;
        QString text;
    } cases[] = {
        {std::nullopt, ""}, {-1, ""}, {4, ""}, {0, "a"}, {1, "b"}, {2, ""}, {3, "c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressImport::cell(row, c.column), c.text) << c.column.value_or(-99);
}
