#pragma once
// Order tables shaped like a marketplace's export, for the packing-slip sheet
// and the window that opens it.
#include "Import/SpreadsheetTable.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace TagsmithTest {

// Orders with `items` rows each; order numbers unless `numbered` is false.
inline VodudAde::SpreadsheetTable orders(const QList<int>& items, bool numbered = true, const QString& source = "orders.csv")
{
    QList<QStringList> rows;
    for (int o = 0; o < items.size(); ++o)
        for (int i = 0; i < items[o]; ++i)
            rows.append({numbered ? QString::number(1001 + o) : QString(), QStringLiteral("Item %1").arg(i + 1), "1",
                         "$4.00", QStringLiteral("Buyer %1").arg(o + 1), "12 Main St", "Springfield", "IL",
                         "62704"});
    return VodudAde::SpreadsheetTable({"Order Number", "Item Title", "Quantity", "Sold For", "Ship To Name", "Ship To Address 1",
                             "Ship To City", "Ship To State", "Ship To Zip"},
                            rows, source);
}

} // namespace TagsmithTest
