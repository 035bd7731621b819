/*
 * Turns a pasted list of item codes into a four-column table, with a sentence for each rejected
 * line up to a limit. The text is walked line by line; each line is split into parts, its first
 * part is normalised and checked as a code, and the rest fills title, condition and quantity. The
 * condition lookup and the label size rule also stand alone for other callers. Nothing is kept
 * between calls except two constant tables.
 */
#include "Batch/FNSKU.h"

#include "Core/Text.h"
#include "Import/CSV.h"
#include "Import/HeaderKey.h"
#include "Model/LabelSize.h"

#include <QHash>

namespace VodudAde {

namespace {

// Calls `take(line, number)` for each line of `text`, numbered from 1, read
// in place ("\r\n", "\n" and "\r" each end one), so a long text is never
// copied whole nor split into a list of its lines; `take` returns false to
// stop.
template <class Take> void eachLine(QStringView text, Take take)
{
    // The loop also runs with start equal to the size, so an empty text gives one empty line and a
    // text ending in a line break gives a last empty one. "a\r\nb" gives "a" as 1 and "b" as 2,
    // because the pair is skipped as one break.
    qsizetype number = 0;
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = text.sliced(start, end - start);
        start = end + (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n' ? 2 : 1);
        if (!take(line, ++number))
            return;
    }
}

} // namespace

const QStringList& FNSKU::headers()
{
    // The order must match the cells that table() appends to each row.
    static const QStringList list{QStringLiteral("FNSKU"), QStringLiteral("Title"), QStringLiteral("Condition"),
                                  QStringLiteral("Qty")};
    return list;
}

bool FNSKU::isValid(const QString& code)
{
    // Lower-case letters fail here, so a code is passed through normalize() first.
    if (code.size() != 10)
        return false;
    for (QChar c : code) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

QString FNSKU::normalize(const QString& code)
{
    return Text::trimWhitespace(code).toUpper();
}

QString FNSKU::condition(const QString& text)
{
    // The keys are in the form FieldMapping::normalize gives, and the whole key must match, so
    // "11" is New while "1" is Used - Like New.
    static const QHash<QString, QString> words = {
        {QStringLiteral("newitem"), QStringLiteral("New")},
        {QStringLiteral("new"), QStringLiteral("New")},
        {QStringLiteral("usedlikenew"), QStringLiteral("Used - Like New")},
        {QStringLiteral("usedverygood"), QStringLiteral("Used - Very Good")},
        {QStringLiteral("usedgood"), QStringLiteral("Used - Good")},
        {QStringLiteral("usedacceptable"), QStringLiteral("Used - Acceptable")},
        {QStringLiteral("collectiblelikenew"), QStringLiteral("Collectible - Like New")},
        {QStringLiteral("collectibleverygood"), QStringLiteral("Collectible - Very Good")},
        {QStringLiteral("collectiblegood"), QStringLiteral("Collectible - Good")},
        {QStringLiteral("collectibleacceptable"), QStringLiteral("Collectible - Acceptable")},
        {QStringLiteral("refurbished"), QStringLiteral("Refurbished")},
        {QStringLiteral("refurbisheditem"), QStringLiteral("Refurbished")},
        {QStringLiteral("11"), QStringLiteral("New")},
        {QStringLiteral("1"), QStringLiteral("Used - Like New")},
        {QStringLiteral("2"), QStringLiteral("Used - Very Good")},
        {QStringLiteral("3"), QStringLiteral("Used - Good")},
        {QStringLiteral("4"), QStringLiteral("Used - Acceptable")},
        {QStringLiteral("10"), QStringLiteral("Refurbished")},
    };
    const QString trimmed = Text::trimSpacesTabs(text);
    const auto found = words.constFind(FieldMapping::normalize(trimmed));
    return found == words.constEnd() ? trimmed : *found;
}

bool FNSKU::sizeIsAllowed(double width, double height)
{
    // Sizes come in points, 72 to the inch, and sorting the sides makes orientation irrelevant:
    // 216 by 144 becomes 2 by 3 and passes. The extra 0.01 in at each end absorbs rounding.
    const double shorter = std::min(width, height) / 72.0;
    const double longer = std::max(width, height) / 72.0;
    return shorter >= 0.99 && shorter <= 2.01 && longer >= 1.99 && longer <= 3.01;
}

bool FNSKU::sizeIsAllowed(const LabelSize& size)
{
    return sizeIsAllowed(size.width, size.height);
}

std::optional<qsizetype> FNSKU::overlongLine(QStringView pasted)
{
    // table() does not apply this limit itself, so a caller that wants it must ask before building
    // the table.
    return Text::overlongLine(pasted, longestLine);
}

FNSKU::Pasted FNSKU::table(const QString& pasted, qsizetype keptProblems)
{
    QList<QStringList> rows;
    QStringList problems;
    qsizetype problemCount = 0;
    eachLine(pasted, [&](QStringView read, qsizetype number) {
        // Blank lines are skipped but still numbered, so the number in a problem sentence matches
        // the pasted text.
        const QString line = Text::trimSpacesTabs(read.toString());
        if (line.isEmpty())
            return true;

        QStringList parts;
        // Tabs win over commas, so a title in a tabbed line may hold commas.
        if (line.contains(u'\t')) {
            parts = line.split(u'\t');
        } else if (line.contains(u',')) {
            QString csvLine = line;
            // Drops the space between a comma and an opening quote, so that the quote stands at
            // the start of its field and the commas inside it do not split it.
            csvLine.replace(QStringLiteral(", \""), QStringLiteral(",\""));
            const QList<QStringList> records = CSV::parse(csvLine);
            if (records.isEmpty())
                parts = {line};
            else
                parts = records.first();
        } else {
            // Only the first space splits, so the rest of the line is the title, and the condition
            // falls back to New.
            const qsizetype space = line.indexOf(u' ');
            if (space < 0)
                parts = {line};
            else
                parts = {line.left(space), line.mid(space + 1)};
        }

        const QString first = parts.isEmpty() ? QString() : parts.first();
        const QString code = normalize(first);
        if (number == 1 && FieldMapping::normalize(code).contains(QStringLiteral("fnsku")))
            return true;
        if (isValid(code)) {
            const QString title = parts.size() > 1 ? Text::trimSpacesTabs(parts[1]) : QString();
            // A missing or blank condition becomes New, whereas a missing title or quantity stays
            // an empty cell.
            const QString conditionText = parts.size() > 2 && !Text::trimSpacesTabs(parts[2]).isEmpty()
                                              ? condition(parts[2])
                                              : QStringLiteral("New");
            const QString quantity = parts.size() > 3 ? Text::trimSpacesTabs(parts[3]) : QString();
            // The same code pasted twice gives two rows; nothing is merged.
            rows.append({code, title, conditionText, quantity});
        } else if (problemCount++ < keptProblems) {
            // The pasted text is filled in last, so a "%1" inside it is not taken for a
            // placeholder. It is quoted as typed, before normalising, so the user can find it.
            problems.append(QStringLiteral("Line %1: “%2” isn’t an FNSKU (10 letters and digits).")
                                .arg(number)
                                .arg(Text::graphemePrefix(first, 30)));
        }
        return true;
    });
    return {SpreadsheetTable(headers(), rows, QStringLiteral("Pasted FNSKUs")), problems, problemCount};
}

} // namespace VodudAde
