#pragma once
// Marketplace reports recognised by their column titles: which column feeds
// a line of a given name, which holds the quantity, and how coded cells
// (eBay condition numbers, "NWT" flags, inventory condition codes) read.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace VodudAde {

struct LabelField;

class SellerFormat {
public:
    enum class Case {
        ebayListings,
        ebayFileExchange,
        ebayOrders,
        etsyListings,
        etsyOrders,
        poshmarkSales,
        fbaInventory,
        fbaFulfilledInventory,
        whatnotSales,
        mercariSales,
    };
    using enum Case;

    constexpr SellerFormat(Case value) : m_case(value) {} // NOLINT: implicit, like an enumeration
    constexpr Case value() const { return m_case; }

    // Every format, in the order of recognition.
    static const QList<SellerFormat>& allCases();
    QString rawValue() const;
    static std::optional<SellerFormat> fromRawValue(const QString& raw);

    QString title() const;
    // True for the two formats whose columns vary from export to export.
    bool columnsAreGuessed() const;

    // The format whose signature titles are all present (by header key);
    // the earliest format wins; none for any other list.
    static std::optional<SellerFormat> detect(const QStringList& titles);

    // The title of the column that feeds a line of this name in this format.
    std::optional<QString> column(const LabelField& field, const QStringList& titles) const;
    std::optional<QString> column(const QString& lineName, const QStringList& titles) const;
    // This format's quantity column among the titles.
    std::optional<QString> quantityColumn(const QStringList& titles) const;

    // The text to print for a cell under a column title: eBay condition
    // numbers, NWT flags and inventory condition codes become words; every
    // other cell is returned unchanged.
    static QString readable(const QString& cell, const QString& column);

    // How cells of a column are read, worked out once per column.
    enum class CellRule { unchanged, conditionType, conditionID, nwt };
    static CellRule cellRule(const QString& column);
    static QString readable(const QString& cell, CellRule rule);

    // eBay's numeric condition identifiers and the words printed for them.
    static const QHash<int, QString>& ebayConditions();

    bool operator==(const SellerFormat&) const = default;

private:
    Case m_case;
};

inline size_t qHash(SellerFormat format, size_t seed = 0)
{
    return ::qHash(int(format.value()), seed);
}

} // namespace VodudAde
