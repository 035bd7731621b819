/*
 * Turns dates into text and typed text into dates, with no state kept between calls. For the
 * medium style, the locale's long pattern is split into tokens, stripped of its weekday, given
 * shorter month names and joined into a pattern again; the other styles go straight to QLocale.
 * Splitting and joining must agree on quoting, or literal words would be read as date fields.
 * Parsing shares none of this and knows no locale: it collects runs of digits, lets the
 * punctuation decide their order and leaves the final check to QDate.
 */
#include "Format/DateText.h"

#include "Core/Text.h"

#include <QList>
#include <charconv>
#include <climits>

namespace VodudAde::DateText {

namespace {

// One piece of a Qt date pattern: a run of one field letter, or literal text.
struct Token {
    QChar letter; // null for literal text
    int count = 0;
    QString text; // literal text, unquoted
};

// Neighboring literal characters, quoted or not, gather in one token: "d 'de' MMMM" gives d × 1, "
// de " and M × 4. Only ASCII letters count as fields, so an unquoted 年 is literal text.
QList<Token> tokenize(const QString& pattern)
{
    QList<Token> tokens;
    auto literal = [&](QChar c) {
        if (tokens.isEmpty() || !tokens.back().letter.isNull())
            tokens.append(Token{});
        tokens.back().text.append(c);
    };
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') { // '' is a quote
                literal(c);
                i += 2;
                continue;
            }
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == u'\'') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                        literal(u'\'');
                        i += 2;
                        continue;
                    }
                    break;
                }
                literal(pattern[i++]);
            }
            // If the closing quote is lacking, the quoted text runs to the end and i passes the
            // size by one, which still ends the loop.
            ++i; // closing quote
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            qsizetype j = i;
            while (j < pattern.size() && pattern[j] == c)
                ++j;
            tokens.append(Token{c, int(j - i), {}});
            i = j;
        } else {
            literal(c);
            ++i;
        }
    }
    return tokens;
}

// Literal text is quoted as a whole once it holds a letter of any script, so " de " becomes "' de
// '". A quote mark is doubled either way, and tokenize() reads it back as one mark inside or
// outside quotes.
QString untokenize(const QList<Token>& tokens)
{
    QString out;
    for (const Token& t : tokens) {
        if (!t.letter.isNull()) {
            out.append(QString(t.count, t.letter));
            continue;
        }
        QString quoted;
        bool needsQuotes = false;
        for (QChar c : t.text) {
            if (c == u'\'') {
                quoted.append(QStringLiteral("''"));
            } else {
                needsQuotes = needsQuotes || c.isLetter();
                quoted.append(c);
            }
        }
        out.append(needsQuotes ? u'\'' + quoted + u'\'' : quoted);
    }
    return out;
}

// Literal text made only of spaces and punctuation, such as ", ".
bool isSeparator(const Token& t)
{
    if (!t.letter.isNull())
        return false;
    // A letter or digit means the text belongs to the date itself, such as " de " or "年", and has
    // to survive when the weekday goes.
    for (QChar c : t.text)
        if (c.isLetterOrNumber())
            return false;
    return true;
}

std::optional<qint64> readRun(const QString& run)
{
    // Characters beyond Latin-1 turn into "?", which the loop refuses along with Latin-1 signs
    // such as "²".
    const QByteArray latin = run.toLatin1();
    for (char c : latin)
        if (c < '0' || c > '9')
            return std::nullopt; // digits of other scripts do not read
    qint64 value = 0;
    auto [end, ec] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    // A number too large for 64 bits gives none instead of a cut-off value.
    if (ec != std::errc() || end != latin.constData() + latin.size())
        return std::nullopt;
    return value;
}

} // namespace

// For example, "dddd, MMMM d, yyyy" loses "dddd" and the ", " after it, and MMMM is cut to MMM,
// leaving "MMM d, yyyy".
QString mediumFormat(const QLocale& locale)
{
    QList<Token> tokens = tokenize(locale.dateFormat(QLocale::LongFormat));
    for (qsizetype i = 0; i < tokens.size();) {
        // One or two d's are the day's number and must stay. The separator after the weekday goes
        // with it; if the weekday came last, the one before it goes instead, as in "d MMMM yyyy,
        // dddd". After a removal the next token stands at i, so i does not advance.
        if (tokens[i].letter == u'd' && tokens[i].count >= 3) { // weekday name
            tokens.removeAt(i);
            if (i < tokens.size() && isSeparator(tokens[i]))
                tokens.removeAt(i);
            else if (i == tokens.size() && i > 0 && isSeparator(tokens[i - 1]))
                tokens.removeAt(--i);
            continue;
        }
        if (tokens[i].letter == u'M' && tokens[i].count >= 4)
            tokens[i].count = 3;
        ++i;
    }
    // A weekday that stood first or last may leave its separator behind
    // ("dddd , 'lyɛ̌ʼ' d", "d일 dddd").
    if (!tokens.isEmpty() && tokens.front().letter.isNull()) {
        QString& head = tokens.front().text;
        qsizetype n = 0;
        while (n < head.size() && !head[n].isLetterOrNumber())
            ++n;
        head.remove(0, n);
    }
    // Only spaces are cut at the end, since punctuation there can belong to the locale's format.
    // In "d일 dddd" the leftover "일 " becomes "일".
    if (!tokens.isEmpty() && tokens.back().letter.isNull()) {
        QString& tail = tokens.back().text;
        while (!tail.isEmpty() && tail.back().isSpace())
            tail.chop(1);
    }
    tokens.removeIf([](const Token& t) { return t.letter.isNull() && t.text.isEmpty(); });
    return untokenize(tokens);
}

QString format(const QDateTime& date, DateStyle style, const QLocale& locale, const QTimeZone& timeZone)
{
    if (!date.isValid())
        return {};
    // The day is settled in the target zone before any formatting: 23:30 UTC on 5 March is already
    // 6 March at UTC+1. With an invalid zone the date keeps its own.
    const QDate day = timeZone.isValid() ? date.toTimeZone(timeZone).date() : date.date();
    const QLocale posix = QLocale::c();
    switch (style) {
    case DateStyle::short_: return locale.toString(day, QLocale::ShortFormat);
    case DateStyle::medium: return locale.toString(day, mediumFormat(locale));
    case DateStyle::iso: return posix.toString(day, QStringLiteral("yyyy-MM-dd"));
    case DateStyle::monthYear: return posix.toString(day, QStringLiteral("MM/yy"));
    // Upper-casing goes through the locale so that its language's own letter rules can apply.
    case DateStyle::weekday: return locale.toUpper(locale.dayName(day.dayOfWeek(), QLocale::LongFormat));
    }
    return {};
}

std::optional<QDateTime> parse(QStringView input, const QTimeZone& timeZone)
{
    const QString text = Text::trimSpacesTabs(input.toString());

    QList<qint64> numbers;
    QString run;
    // A run that readRun() refuses is left out and does not end the parse; the runs after it then
    // move up a place.
    auto endRun = [&] {
        if (!run.isEmpty()) {
            if (auto n = readRun(run))
                numbers.append(*n);
            run.clear();
        }
    };
    // Going by code points keeps digits outside the basic plane whole. Numbers of every script
    // join the run, so a run mixing "5" with a foreign digit is refused entirely, not read as 5.
    for (uint c : text.toUcs4()) {
        if (QChar::isNumber(c)) {
            const char32_t point = c;
            run.append(QString::fromUcs4(&point, 1));
        } else {
            endRun();
        }
    }
    endRun();
    // Further runs are ignored, so "3/5/2024 10:30" still reads as 5 March.
    if (numbers.size() < 3)
        return std::nullopt;

    qint64 year, month, day;
    // No day reaches 32, so such a first number must be the year. It is taken as written:
    // "32-01-02" means the year 32, not 2032.
    if (text.contains(u'-') && numbers[0] >= 32) {
        year = numbers[0];
        month = numbers[1];
        day = numbers[2];
    } else if (text.contains(u'/') || text.contains(u'.')) {
        // The slash wins when both marks occur, so "3/5/24." is still month first.
        if (text.contains(u'/')) {
            month = numbers[0];
            day = numbers[1];
        } else {
            day = numbers[0];
            month = numbers[1];
        }
        year = numbers[2];
        if (year < 100)
            year += 2000;
    } else {
        return std::nullopt;
    }
    // These limits, and the one on the year, are checked in 64 bits because the casts to int below
    // could turn a huge number into a plausible one.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    if (year > INT_MAX)
        return std::nullopt;

    const QDate date{int(year), int(month), int(day)}; // invalid for 30 February
    if (!date.isValid() || date.day() != day)
        return std::nullopt;
    // The first moment of the day: midnight, or the end of a gap that
    // swallows midnight in the time zone.
    const QDateTime start = date.startOfDay(timeZone);
    // Also catches an invalid time zone and years that QDate accepts but QDateTime cannot hold.
    if (!start.isValid())
        return std::nullopt;
    return start;
}

} // namespace VodudAde::DateText
