#pragma once
// Judging a filled-in text field before its page is drawn: does the
// widget's appearance (what prints) show what a viewer shows for the value,
// formatted by the field's format call? Password fields whose print would
// reveal their text are secret; anything that cannot be told is unsure.
#include <QString>

#include <qpdf/QPDFObjectHandle.hh>

#include <optional>
#include <string>
#include <variant>

namespace VodudAde::FormFields {

// The display format a field's format action names.
struct DateFormat {
    QString pattern; // runs of m, d and y, such as "mm/dd/yy"
    bool operator==(const DateFormat&) const = default;
};
struct NumberFormat {
    int places = 0;   // 0…10 digits after the decimal separator
    int style = 0;    // 0…4, the separators
    QString currency; // text before or after the number
    bool percent = false;
    bool operator==(const NumberFormat&) const = default;
};
struct SpecialFormat {
    bool operator==(const SpecialFormat&) const = default;
};

class FieldFormat {
public:
    using Value = std::variant<DateFormat, NumberFormat, SpecialFormat>;
    FieldFormat(Value value) : value(std::move(value)) {}
    // The format of a script holding one format call and nothing else.
    static std::optional<FieldFormat> parse(const QString& script);
    const Value& kind() const { return value; }
    bool operator==(const FieldFormat&) const = default;

private:
    Value value;
};

enum class FieldVerdict { nothing, matches, secret, unsure };

struct FieldDate {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const FieldDate&) const = default;
};

// Lookups through the field and its ancestors (32 dictionaries at most).
std::optional<std::string> inheritedName(QPDFObjectHandle field, const char* key);
std::optional<long long> inheritedInteger(QPDFObjectHandle field, const char* key);
bool hasFieldValue(QPDFObjectHandle field);
std::optional<QString> fieldValueText(QPDFObjectHandle field);
std::optional<QString> formatScript(QPDFObjectHandle field);
// /AP /N, or the stream under the widget's own /AS in it.
QPDFObjectHandle normalAppearanceStream(QPDFObjectHandle widget);

// The text an appearance stream shows; none when it cannot be read (strict)
// and, when lenient, empty text where no scan can run.
std::optional<QString> appearanceText(QPDFObjectHandle stream, QPDFObjectHandle page, bool strict);
// Upper-cased, letters, marks and numbers only.
QString normalizedText(const QString& text);

std::optional<FieldDate> parseFieldDate(const QString& text, const QString& pattern, bool strict);
bool datesMatch(const QString& value, const QString& shown, const QString& pattern);
bool numbersMatch(const QString& value, const QString& shown, const NumberFormat& format);
bool valueMatches(const QString& value, const QString& shown, const std::optional<QString>& script);

// The verdict for a text-field widget of `page`. `normalAppearance` is the
// widget's normal appearance (null when it has none).
FieldVerdict fieldVerdict(QPDFObjectHandle widget, QPDFObjectHandle page, QPDFObjectHandle normalAppearance,
                          bool needsAppearances);

} // namespace VodudAde::FormFields
