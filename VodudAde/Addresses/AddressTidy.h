#pragma once
// The address rules: cleaning, capital repair, unit lines, state codes, ZIP
// codes, country names, the tidied copy of an address, its printed block and
// its problems. Written for United States mail; foreign addresses are cleaned
// and capitalised but keep their own region and postcode.
#include "Addresses/PostalAddress.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace VodudAde::AddressTidy {

// How a text is capitalised: compass directions are upper-cased in streets only.
enum class TextKind { name, street };

// Fixed lists, lower-case.
const QStringList& upperWords();
const QStringList& romanNumerals();
const QStringList& directionals();
const QStringList& lowercaseParticles();
const QStringList& unitedKingdomNames();
const QStringList& unitedStatesNames();
// Unit designators and their printed forms ("apartment" → "Apt"), in table order.
const QList<std::pair<QString, QString>>& unitWords();
// Lower-case state names and short forms with their codes, in table order.
const QList<std::pair<QString, QString>>& stateNames();
// The distinct codes of stateNames.
const QStringList& stateCodes();

// White space collapsed to single spaces, trailing "," and ";" removed,
// spaces and tabs trimmed.
QString clean(const QString& text);
// Capitals repaired where the text is all lower-case or all upper-case;
// mixed case is taken as written.
QString smartCase(const QString& text, TextKind kind);
// One word's capitals; `first` marks the text's first word.
QString capitalizeWord(const QString& word, bool first, TextKind kind);
// A trailing unit split off a street line: ("123 Main St", "Apt 4B").
std::optional<std::pair<QString, QString>> splitUnit(const QString& street);
// "apt. 4b" → "Apt 4B", "# 4 b" → "#4B", "4b" → "#4B".
QString normalizeUnit(const QString& unit);
// "tx", "Texas", "Tex." → "TX".
std::optional<QString> stateCode(const QString& state);
// "2134" → "02134", "123456789" → "12345-6789"; otherwise the text itself.
QString normalizeZIP(const QString& zip);
// 5 digits, or 5 digits, "-" and 4 digits.
bool isValidZIP(const QString& zip);
// Empty for a United States name, else the cleaned, capitalised country.
QString normalizeCountry(const QString& country);
bool isUnitedStates(const QString& country);
bool isUnitedKingdom(const QString& country);

// The tidied copy; id, source and contactID kept.
PostalAddress tidy(const PostalAddress& address);
// The printed address block, top to bottom, of the tidied address.
QStringList lines(const PostalAddress& address, bool capitals);
// The address's problems, in a fixed order, each at most once.
QList<AddressIssue> issues(const PostalAddress& address);

struct CityLine {
    QString city;
    QString state;
    QString zip;
    bool operator==(const CityLine&) const = default;
};
// "Springfield, IL 62704" → city, state and ZIP; none when no city is left
// or neither a state nor a ZIP is found. Only one-word states are found.
std::optional<CityLine> parseCityLine(const QString& text);

} // namespace VodudAde::AddressTidy
