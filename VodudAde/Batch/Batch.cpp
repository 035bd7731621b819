/*
 * Turns a label design, with or without a sheet, into resolved labels and checks their barcodes.
 * Batch::size works out the copies per row; expand walks those counts, carries the serial number
 * forward and lets a Resolver fill in the value of each line. Batch::sample builds the first label
 * of one row and computes its serial directly, so it must agree with what expand reaches step by
 * step. Batch::issues runs afterwards on the resolved labels. Both expand and sample take counts
 * worked out earlier, and work them out again if the length does not match the input.
 */
#include "Batch/Batch.h"

#include "Barcode/Barcode.h"
#include "Barcode/EAN.h"
#include "Batch/SellerFormat.h"
#include "Batch/ShortText.h"
#include "Batch/StackedText.h"
#include "Core/Text.h"
#include "Format/DateText.h"
#include "Format/DayColors.h"
#include "Model/PriceNotation.h"

#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace VodudAde {

namespace {

using Int64 = std::int64_t;
constexpr Int64 int64Max = std::numeric_limits<Int64>::max();
constexpr Int64 int64Min = std::numeric_limits<Int64>::min();

// Adds and stops at the ends of the range. A sum can overflow only when both numbers have the same
// sign, so the sign of b tells which end was passed.
Int64 saturatingAdd(Int64 a, Int64 b)
{
    Int64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? int64Max : int64Min;
    return sum;
}

// start + step × count, clamped to the 64-bit range. Adding a step of one
// sign again and again, stopping at the ends, gives the same number.
Int64 serialAfter(Int64 start, Int64 step, Int64 count)
{
    // The product of two 64-bit numbers plus a third fits in 128 bits, so the clamping below
    // compares the exact result.
    const __int128 exact = __int128(start) + __int128(step) * __int128(count);
    if (exact > __int128(int64Max))
        return int64Max;
    if (exact < __int128(int64Min))
        return int64Min;
    return Int64(exact);
}

// Rule Q without the cap: 1 for blank or non-numeric text, 0 for zero,
// negative or non-finite numbers, else the number rounded half away from zero.
double quantityValue(const QString& cell)
{
    QString text = Text::trimSpacesTabs(cell);
    if (text.isEmpty())
        return 1;
    // Commas are dropped as digit grouping, so "1,200" reads as 1200. A cell of commas alone ends
    // up empty and counts as 1 further down.
    text.remove(u',');

    // Plain C-locale number: sign, digits, optional fraction, optional exponent.
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Keeps out the words inf and nan, which from_chars would accept, so they count as text
        // and give 1. It also makes the cast to char lossless.
        if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'e' || u == u'E' || u == u'+' || u == u'-'))
            return 1;
        bytes.append(char(u));
    }
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // from_chars takes no leading plus, so it is skipped by hand. Without the second test "+-3"
    // would then pass as -3.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '-' || *first == '+'))
            return 1;
    }
    if (first == last)
        return 1;
    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number, std::chars_format::general);
    // Text that is only partly a number, such as "1-2", counts as non-numeric. This comes before
    // the range test, so "1e999", which is read to its end, goes on to give 0.
    if (end != last)
        return 1;
    if (error == std::errc::result_out_of_range)
        return 0; // too large is not finite; too small is not above 0
    if (error != std::errc())
        return 1;
    if (!std::isfinite(number) || !(number > 0))
        return 0;
    // A positive number can still round to nothing: 0.4 gives 0, while 2.5 gives 3.
    return std::round(number);
}

qsizetype expectedCounts(const BatchInput& input)
{
    // Without a sheet there is a single entry, for the one label design.
    return input.usesSheet() ? input.table->rows.size() : 1;
}

QList<int> countsFor(const BatchInput& input, const std::optional<QList<int>>& counts)
{
    // Counts of another input would be read past their end or for the wrong rows.
    if (counts && counts->size() == expectedCounts(input))
        return *counts;
    return Batch::rowCounts(input);
}

// Full length with the check digit. For the other symbologies there is no length, and
// resolveDigits leaves their values alone.
std::optional<int> eanLength(Symbology symbology)
{
    switch (symbology) {
    case Symbology::upcA: return 12;
    case Symbology::ean13: return 13;
    case Symbology::itf14: return 14;
    default: return std::nullopt;
    }
}

QString eanName(Symbology symbology)
{
    switch (symbology) {
    case Symbology::upcA: return QStringLiteral("UPC-A");
    case Symbology::ean13: return QStringLiteral("EAN-13");
    case Symbology::itf14: return QStringLiteral("ITF-14");
    default: return {};
    }
}

// What is worked out once per line for a whole expansion.
struct LinePlan {
    // Points into the template of the BatchInput, so a plan is valid only while that input lives
    // and its fields stay put.
    const LabelField* field = nullptr;
    // Stays empty when the table has no such column; the line then shows its own text.
    std::optional<qsizetype> column; // the table column of a column source
    QString header;                  // that column's title
    SellerFormat::CellRule rule = SellerFormat::CellRule::unchanged;
    bool decimalComma = false;
    int maxCharacters = 0;
};

// Fills in labels one by one for a single input. It keeps a reference to the input and pointers
// into it, so it must not outlive it. Its price and date results are kept from label to label,
// which is why expand uses one Resolver for the whole run.
class Resolver {
public:
    explicit Resolver(const BatchInput& input) : m_input(input), m_usesSerial(input.template_.usesSerial())
    {
        const SpreadsheetTable* table = input.table ? &*input.table : nullptr;
        m_plans.reserve(input.template_.fields.size());
        for (const LabelField& field : input.template_.fields) {
            LinePlan plan;
            plan.field = &field;
            if (const auto header = field.source.column(); header && table) {
                plan.column = table->columnIndex(*header);
                if (plan.column) {
                    plan.header = table->headers.at(*plan.column);
                    plan.rule = SellerFormat::cellRule(plan.header);
                }
            }
            plan.decimalComma = decimalMark(field.priceNotation) == QStringLiteral(",");
            // Clamped before narrowing to int. Negative limits become 0, and 0 means no
            // shortening.
            plan.maxCharacters = int(std::clamp<Int64>(field.maxCharacters, 0, std::numeric_limits<int>::max()));
            m_plans.append(plan);
        }
    }

    ResolvedLabel resolve(std::optional<int> row, int copy, Int64 serial, int index)
    {
        ResolvedLabel label;
        label.values.reserve(m_plans.size());
        label.index = index;
        label.row = row;
        label.copy = copy;
        if (m_usesSerial)
            label.serial = serial;
        const bool marksDown = m_input.marksDown(row);
        const SerialSettings& settings = m_input.template_.serial;
        const SpreadsheetTable* table = m_input.table ? &*m_input.table : nullptr;
        const QStringList* cells = nullptr;
        // Without a sheet, or with a row outside it, cells stays null and column lines fall back
        // to the text of the field.
        if (row && table && *row >= 0 && *row < table->rows.size())
            cells = &table->rows.at(*row);

        for (const LinePlan& plan : m_plans) {
            const LabelField& field = *plan.field;
            QString value;
            bool fromSheet = false;
            switch (field.source.which()) {
            case FieldSource::Case::serial:
                value = settings.format(serial);
                break;
            case FieldSource::Case::column:
                if (cells && plan.column) {
                    value = SellerFormat::readable(Text::trimWhitespace(cells->at(*plan.column)), plan.rule);
                    fromSheet = true;
                } else {
                    value = field.text;
                }
                break;
            case FieldSource::Case::typed:
                value = field.text;
                break;
            }

            switch (field.kind) {
            case FieldKind::text:
                // Shortening comes before stacking and before the prefix, so the limit applies to
                // the bare value and a prefix is not counted.
                if (plan.maxCharacters > 0)
                    value = ShortText::middle(value, plan.maxCharacters);
                if (field.stacked)
                    value = StackedText::lines(value);
                break;
            case FieldKind::price:
                if (marksDown) {
                    // If no reduced price comes back, the value stays as it is and no former price
                    // is recorded.
                    if (const auto reduced = markedDown(value, plan.decimalComma)) {
                        label.was.insert(field.id, value);
                        value = *reduced;
                    }
                }
                break;
            case FieldKind::barcode:
                resolveDigits(field, fromSheet, value, label);
                break;
            case FieldKind::date:
                resolveDate(field, value, label);
                break;
            case FieldKind::serial:
                // A line of this kind shows the serial number whatever its source says.
                value = settings.format(serial);
                break;
            case FieldKind::image:
                value = field.imageFile;
                break;
            }

            // An empty value stays empty instead of showing its prefix alone. The prefix is added
            // after the kind's own step, so date parsing and digit completion work on the value
            // without it.
            if (field.kind != FieldKind::price && field.kind != FieldKind::image && !value.isEmpty()
                && !field.prefix.isEmpty())
                value.prepend(field.prefix);
            label.values.insert(field.id, value);
        }
        return label;
    }

private:
    // Marked-down price texts, worked out once per distinct price.
    std::optional<QString> markedDown(const QString& price, bool decimalComma)
    {
        // One memo per decimal mark, because the same text can mean different amounts: "1.234"
        // depends on whether the comma is the decimal mark. Call this only for a row that is
        // marked down, as markdown is dereferenced without a test.
        QHash<QString, std::optional<QString>>& memo = m_prices[decimalComma ? 1 : 0];
        auto found = memo.constFind(price);
        if (found == memo.constEnd())
            found = memo.insert(price, m_input.markdown->apply(price, decimalComma));
        return *found;
    }

    // Fixed-length digit codes: lost leading zeros are restored for sheet
    // values, check digits completed or verified for the rest.
    void resolveDigits(const LabelField& field, bool fromSheet, QString& value, ResolvedLabel& label)
    {
        const auto length = eanLength(field.symbology);
        if (!length)
            return;
        if (fromSheet && !field.addsCheckDigit) {
            // A UPC-A of 036000291452 that a sheet kept as a number arrives as 36000291452. The
            // note is built before the value is replaced, so it can name both.
            if (const auto padded = EAN::restoringZeros(value, *length)) {
                label.notes.insert(field.id, value + QStringLiteral(" read as ") + *padded
                                                 + QStringLiteral(": Excel drops leading zeros."));
                value = *padded;
            }
            // A sheet value that could not be padded is left as read, and Batch::issues then
            // checks it in that form.
            return;
        }
        // If completion fails, the value is left unchanged for Batch::issues to check.
        if (const auto digits = EAN::complete(value, *length, eanName(field.symbology), true))
            value = EAN::text(*digits);
    }

    void resolveDate(const LabelField& field, QString& value, ResolvedLabel& label)
    {
        const bool typed = field.source.isTyped();
        // The field id is part of the key because offset, style and day colours belong to the
        // line. A typed date comes from the input and not from the value, so the value is left out
        // of its key.
        Batch::Cache::Key key{field.id, typed ? QString() : value};
        auto found = m_cache.dates.constFind(key);
        if (found == m_cache.dates.constEnd()) {
            Batch::Cache::Entry entry;
            const QTimeZone& zone = m_input.timeZone;
            std::optional<QDateTime> date;
            if (typed) {
                if (m_input.date.isValid())
                    date = m_input.date.toTimeZone(zone);
            } else {
                date = DateText::parse(value, zone);
            }
            if (!date || !date->isValid()) {
                // Text that gives no date is shown unchanged and gets no paint.
                entry.text = value;
            } else {
                QDateTime shifted = *date;
                if (field.dayOffset != 0) {
                    // Within the years a date text shows (1 to 9999), keeping
                    // the offset's direction: a huge offset would wrap around.
                    const QDate day = shifted.date();
                    // The bounds are day counts from this date to either end. On 30 December 9999
                    // the upper one is 1, so an offset of 5 moves the date by a single day.
                    const qint64 offset = std::clamp<qint64>(field.dayOffset, day.daysTo(QDate(1, 1, 1)),
                                                             day.daysTo(QDate(9999, 12, 31)));
                    const QDateTime moved = shifted.addDays(offset);
                    if (moved.isValid())
                        shifted = moved;
                }
                entry.text = DateText::format(shifted, field.dateStyle, m_input.locale, zone);
                // The colour follows the weekday after the offset, the same day that the text
                // shows.
                if (field.dayColors)
                    entry.paint = DayColors::paint(DayColors::weekday(shifted, zone));
            }
            found = m_cache.dates.insert(key, entry);
        }
        value = found->text;
        // Done for each label, outside the cache fill, since one cached entry serves many labels.
        if (found->paint)
            label.paints.insert(field.id, *found->paint);
    }

    const BatchInput& m_input;
    bool m_usesSerial = false;
    QList<LinePlan> m_plans;
    Batch::Cache m_cache;
    QHash<QString, std::optional<QString>> m_prices[2];
};

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

int effectiveLimit(std::optional<int> limit)
{
    // No limit, or one of maxLabels and above, gives maxLabels. Negative limits become 0, for
    // which expand returns an empty list.
    if (!limit || *limit > Batch::maxLabels - 1)
        return Batch::maxLabels;
    return std::max(*limit, 0);
}

} // namespace

int Batch::quantity(const QString& cell)
{
    // Capped while still a double, because converting a value too large for int is undefined.
    return int(std::min(quantityValue(cell), double(maxPerRow)));
}

BatchSize Batch::size(const BatchInput& input)
{
    // Zero or negative copies count as one.
    const Int64 rawCopies = input.copies > 0 ? input.copies : 1;
    const int cappedCopies = int(std::min<Int64>(rawCopies, maxPerRow));

    BatchSize result;
    if (!input.usesSheet()) {
        result.rowCounts = {cappedCopies};
        result.count = cappedCopies;
        result.requested = rawCopies;
        return result;
    }

    const SpreadsheetTable& table = *input.table;
    std::optional<qsizetype> column;
    if (input.quantityColumn)
        column = table.columnIndex(*input.quantityColumn);

    double requested = 0;
    Int64 sum = 0;
    result.rowCounts.reserve(table.rows.size());
    for (const QStringList& row : table.rows) {
        // With no quantity column chosen, or one the table lacks, each row counts once.
        const double q = column ? quantityValue(row.at(*column)) : 1.0;
        // Three copies and a cell of 4 give 12 labels, and a cell of 0 gives none. Using the
        // capped copies loses nothing: q is a whole number, so any q above 0 would reach the cap
        // anyway.
        const int rowCount = int(std::min(double(maxPerRow), double(cappedCopies) * q));
        result.rowCounts.append(rowCount);
        sum += rowCount;
        requested += q * double(rawCopies);
    }
    result.count = int(std::min<Int64>(sum, maxLabels));
    // Requested leaves out the caps on rows and labels. It is held to 1e15 before the conversion,
    // since a double beyond the 64-bit range has no defined result.
    result.requested = Int64(std::min(requested, 1e15));
    return result;
}

QList<int> Batch::rowCounts(const BatchInput& input)
{
    return size(input).rowCounts;
}

int Batch::count(const BatchInput& input)
{
    return size(input).count;
}

QList<ResolvedLabel> Batch::expand(const BatchInput& input, std::optional<int> limit,
                                   const std::optional<QList<int>>& counts)
{
    const int cap = effectiveLimit(limit);
    QList<ResolvedLabel> labels;
    if (cap == 0)
        return labels;
    const QList<int> rows = countsFor(input, counts);
    const bool sheet = input.usesSheet();
    const SerialSettings& settings = input.template_.serial;

    Int64 total = 0;
    // Serves only to reserve memory, and counts negative entries as zero.
    for (int n : rows)
        total += std::max(n, 0);
    labels.reserve(int(std::min<Int64>(total, cap)));

    Resolver resolver(input);
    Int64 serial = settings.start;
    for (qsizetype i = 0; i < rows.size() && labels.size() < cap; ++i) {
        const int copies = rows[i];
        if (copies <= 0)
            continue;
        const std::optional<int> row = sheet ? std::optional<int>(int(i)) : std::nullopt;
        for (int copy = 1; copy <= copies; ++copy) {
            if (labels.size() >= cap)
                break;
            // The list size before appending is the label's index, so indexes start at 0 and run
            // on across rows.
            labels.append(resolver.resolve(row, copy, serial, int(labels.size())));
            const Int64 next = saturatingAdd(serial, settings.step);
            // With start 100, step 5 and counts 2 and 1, stepping per copy gives 100, 105, 110,
            // and stepping per row gives 100, 100, 105. Rows without copies were skipped above and
            // do not advance the serial.
            if (settings.perCopy || copy == copies)
                serial = next;
        }
    }
    return labels;
}

ResolvedLabel Batch::sample(const BatchInput& input, int row, const std::optional<QList<int>>& counts)
{
    const QList<int> rows = countsFor(input, counts);
    const bool sheet = input.usesSheet();
    const int clamped = sheet ? std::clamp(row, 0, int(rows.size()) - 1) : 0;

    Int64 before = 0;
    Int64 rowsBefore = 0;
    for (int i = 0; i < clamped; ++i) {
        // Rows that print nothing are left out of both sums, as in expand. With counts 2, 0, 3 and
        // row 2, before is 2 and rowsBefore is 1, so start 100 and step 5 give 110 per copy or 105
        // per row.
        if (rows[i] > 0) {
            before += rows[i];
            ++rowsBefore;
        }
    }
    const SerialSettings& settings = input.template_.serial;
    const Int64 serial = serialAfter(settings.start, settings.step, settings.perCopy ? before : rowsBefore);
    Resolver resolver(input);
    return resolver.resolve(sheet ? std::optional<int>(clamped) : std::nullopt, 1, serial,
                            int(std::min<Int64>(before, std::numeric_limits<int>::max())));
}

QList<BatchIssue> Batch::issues(const QList<ResolvedLabel>& labels, const LabelTemplate& design, int limit)
{
    // Points into the fields of the design, which must stay unchanged during the call.
    QList<const LabelField*> barcodes;
    for (const LabelField& field : design.fields)
        if (field.kind == FieldKind::barcode)
            barcodes.append(&field);
    if (barcodes.isEmpty())
        return {};

    QList<BatchIssue> problems;
    QList<BatchIssue> notices;
    QHash<QString, std::optional<QString>> memo;
    // Holds the pairs already reported, so the many copies of one row give one entry per line.
    // Without a sheet all labels share the row -1.
    QSet<std::pair<qint64, QUuid>> seen; // row (-1 for none) and line id

    for (const ResolvedLabel& label : labels) {
        const qint64 rowKey = label.row ? *label.row : -1;
        for (const LabelField* field : barcodes) {
            const std::pair<qint64, QUuid> pair{rowKey, field->id};
            if (seen.contains(pair))
                continue;
            const QString value = label.values.value(field->id);
            // Lines not fed by a column pass true whatever their setting, matching resolveDigits,
            // which completes such values regardless of addsCheckDigit.
            const bool check = field->source.isColumn() ? field->addsCheckDigit : true;
            // The value comes last, so a bar inside it cannot be mistaken for a separator.
            const QString key = rawValue(field->symbology) + u'|' + flag(check) + u'|' + flag(field->code39Check)
                                + u'|' + value;
            auto found = memo.constFind(key);
            if (found == memo.constEnd()) {
                std::optional<QString> message;
                const auto result = Barcode::check(field->symbology, value, check, field->code39Check);
                if (!result) {
                    const BarcodeError& error = result.error();
                    switch (error.kind()) {
                    case BarcodeError::Kind::invalidCharacters:
                    case BarcodeError::Kind::wrongLength:
                        message = error.message();
                        break;
                    case BarcodeError::Kind::badCheckDigit:
                        message = QStringLiteral("The last digit is the check digit; it should be %1.")
                                      .arg(error.expected());
                        break;
                    case BarcodeError::Kind::empty:
                        message = QStringLiteral("No barcode value.");
                        break;
                    case BarcodeError::Kind::tooLong:
                        message = QStringLiteral("Too much text for this code.");
                        break;
                    }
                }
                // Passing values are stored too, with an empty message, so repeats of a good value
                // are not checked again.
                found = memo.insert(key, message);
            }
            if (*found) {
                // Problems and notices have a limit each. A pair dropped for lack of room is not
                // marked as seen.
                if (problems.size() < limit) {
                    seen.insert(pair);
                    problems.append({BatchIssue::Kind::problem, label.index, label.row, field->id, field->name,
                                     **found});
                }
            } else if (const auto note = label.notes.constFind(field->id); note != label.notes.constEnd()) {
                // Reached only when the barcode passed, so a problem on a line hides its note
                // about restored zeros.
                if (notices.size() < limit) {
                    seen.insert(pair);
                    notices.append({BatchIssue::Kind::notice, label.index, label.row, field->id, field->name, *note});
                }
            }
        }
        // Both lists must be full before stopping, so a batch with few notices is read to its end.
        if (problems.size() >= limit && notices.size() >= limit)
            break;
    }
    // Problems come before notices whatever the label order, and together they can number twice
    // the limit.
    return problems + notices;
}

} // namespace VodudAde
