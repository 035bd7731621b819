/*
 * Answers each question from its arguments alone; what stays between calls is compiled patterns,
 * not results. pickWindow filters with isEligible and then ranks what is left. notesText is a
 * chain whose order matters: it cuts the length, removes scripts and styles, turns block tags into
 * line breaks, drops the other tags, and decodes entities after that, so that escaped angle
 * brackets survive as text. A last pass tidies the lines.
 */
#include "UpdateBannerKit/UpdateBannerLogic.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace UpdateBannerKit::UpdateBannerLogic {

UpdateBannerRoute route(bool userInitiated, bool critical, bool informationOnly, bool bannerEnabled, bool hasWindow)
{
    // One of these conditions is enough to choose the standard window. The bar needs an automatic,
    // ordinary update, the bar switched on and a window to carry it.
    if (userInitiated || critical || informationOnly || !bannerEnabled || !hasWindow)
        return UpdateBannerRoute::standard;
    return UpdateBannerRoute::banner;
}

// The limits are inclusive: a window of 360 by 160 passes and one of 359 by 160 does not.
bool isEligible(const UpdateWindowCandidate& c)
{
    // Written as ">=" so that a size that is not a number fails.
    return c.isVisible && !c.isMiniaturized && (c.isMain || c.canBecomeMain) && c.isNormalLevel && !c.isSheet
        && !c.isPanel && !c.isUpdaterWindow && c.width >= minWindowWidth && c.height >= minWindowHeight;
}

// Ranks the eligible windows: key first, then main, then the first in the list, so the caller's
// order decides the last case. If the key window is a panel, it has already been filtered out and
// the main window wins. No eligible window gives nullopt.
std::optional<std::int64_t> pickWindow(const QList<UpdateWindowCandidate>& candidates)
{
    QList<UpdateWindowCandidate> kept;
    for (const auto& c : candidates)
        if (isEligible(c))
            kept.append(c);
    if (kept.isEmpty())
        return std::nullopt;
    for (const auto& c : kept)
        if (c.isKey)
            return c.id;
    for (const auto& c : kept)
        if (c.isMain)
            return c.id;
    return kept.first().id;
}

UpdateBannerPlacement placement(bool hasTitleBar)
{
    return hasTitleBar ? UpdateBannerPlacement::titlebarAccessory : UpdateBannerPlacement::overlay;
}

// The list is in a fixed order. With notes and nothing downloaded it is whatsNew, skip, later,
// install; in the installing stage without notes it is later, install.
QList<UpdateBannerAction> actions(UpdateBannerStage stage, bool hasNotes)
{
    QList<UpdateBannerAction> list;
    if (hasNotes)
        list.append(UpdateBannerAction::whatsNew);
    if (stage != UpdateBannerStage::installing)
        list.append(UpdateBannerAction::skip);
    list.append(UpdateBannerAction::later);
    list.append(UpdateBannerAction::install);
    return list;
}

std::optional<QString> badgeToSet(const std::optional<QString>& current, const QString& ours)
{
    // nullopt means leave the badge alone, because it shows someone else's text. A missing or
    // empty badge, or one that is already ours, gives our text.
    if (current && !current->isEmpty() && *current != ours)
        return std::nullopt;
    return ours;
}

bool mayClearBadge(const std::optional<QString>& current, const QString& ours, bool weSetIt)
{
    // Having set the badge is not enough: if another value has replaced ours since, it stays.
    return weSetIt && current && *current == ours;
}

namespace {

const QRegularExpression& pattern(const char* text)
{
    // Each call site passes a literal; the cache keeps one compiled
    // expression per literal for the life of the process.
    thread_local QHash<const char*, QRegularExpression> cache;
    // The key is the address of the literal, not its characters. The returned reference points
    // into the hash, and a later insertion may move the entry, so use it before asking for another
    // pattern.
    auto it = cache.find(text);
    if (it == cache.end()) {
        it = cache.insert(text, QRegularExpression(QString::fromUtf8(text), QRegularExpression::UseUnicodePropertiesOption));
        it->optimize();
    }
    return *it;
}

// Removes <script …>…</script> and <style …>…</style> with their content,
// shortest match, as "(?is)<(script|style)[^>]*>.*?</\1>" would, but in
// linear time: once a closing tag (or a '>') is missing after some point
// it is missing after every later point too, so a document full of
// unclosed openings is not rescanned for each one.
QString removeScriptsAndStyles(const QString& text)
{
    static const QRegularExpression opening(QStringLiteral("<(script|style)"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    // copied is the end of the last removed block and from is where the next search starts. They
    // part when an opening without a closing tag is skipped, since its text must still be copied.
    qsizetype copied = 0;
    qsizetype from = 0;
    bool scriptUnclosed = false;
    bool styleUnclosed = false;
    while (true) {
        const auto m = opening.match(text, from);
        if (!m.hasMatch())
            break;
        const QString name = m.captured(1);
        // The capture is "script" or "style" in whatever case, so its length, 6 or 5, tells them
        // apart.
        const bool isScript = name.size() == 6;
        if ((isScript && scriptUnclosed) || (!isScript && styleUnclosed)) {
            from = m.capturedStart() + 1;
            continue;
        }
        const qsizetype end = text.indexOf(u'>', m.capturedEnd());
        if (end < 0)
            break;
        const QString closing = QStringLiteral("</") + name + u'>';
        const qsizetype close = text.indexOf(closing, end + 1, Qt::CaseInsensitive);
        if (close < 0) {
            (isScript ? scriptUnclosed : styleUnclosed) = true;
            if (scriptUnclosed && styleUnclosed)
                break;
            from = m.capturedStart() + 1;
            continue;
        }
        // For "a<style>x</style>b" the opening is at 1 and the closing tag at 9, 8 characters
        // long. "a" is copied, copied becomes 17, and the rest, "b", is added after the loop.
        out += QStringView(text).mid(copied, m.capturedStart() - copied);
        copied = from = close + closing.size();
    }
    // A removed block always moves copied past 0, so 0 means that nothing was cut.
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

bool isTrimmable(QChar c)
{
    // Tab is a control character in Unicode, not a space separator, so it is named separately. The
    // no-break space is covered by the category.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimSpaces(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isTrimmable(line[start]))
        ++start;
    while (end > start && isTrimmable(line[end - 1]))
        --end;
    return line.mid(start, end - start);
}

} // namespace

QString notesText(const std::optional<QString>& notes, const std::optional<QString>& format)
{
    if (!notes || notes->isEmpty())
        return {};
    QString text = *notes;
    if (text.size() > maxNotesLength) {
        // A cut between the two halves of a surrogate pair would leave half a character, so the
        // first half goes as well and the text ends one unit shorter.
        qsizetype cut = maxNotesLength;
        if (text[cut - 1].isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    if (format && format->toLower() != u"html") {
        // All white space and line breaks at both ends, nothing else.
        return text.trimmed();
    }
    // Only the markers go and the content stays. Left in, "<![CDATA[Fixes <b>" would match the
    // general tag pattern as one tag and "Fixes" would be lost.
    text.remove(pattern(R"((?i)<!\[CDATA\[|\]\]>)"));
    // Must run before the tags are stripped, or the code inside these elements would remain as
    // visible text.
    text = removeScriptsAndStyles(text);
    text.replace(pattern(R"((?i)<li[^>]*>)"), QStringLiteral("\n\u2022 "));
    text.replace(pattern(R"((?i)<br\s*/?>)"), QStringLiteral("\n"));
    text.replace(pattern(R"((?i)</(p|li|ul|ol|h[1-6]|div)>)"), QStringLiteral("\n"));
    text.replace(pattern(R"((?i)<(p|h[1-6]|div)[^>]*>)"), QStringLiteral("\n"));
    // Takes whatever tags are left, so the replacements that turn tags into line breaks and
    // bullets have to come earlier.
    text.remove(pattern(R"(<[^>]+>)"));
    text = decodeEntities(text);

    QStringList kept;
    // Neighbouring block tags produce several breaks in a row, and dropping empty lines closes the
    // gaps. "<ul><li>A</li><li>B</li></ul>" ends as two lines, a bullet with A and a bullet with
    // B.
    for (QString line : text.split(u'\n')) {
        line.replace(pattern(R"([ \t\x{00A0}]+)"), QStringLiteral(" "));
        line = trimSpaces(line);
        if (!line.isEmpty())
            kept.append(line);
    }
    return kept.join(u'\n');
}

QString decodeEntities(const QString& input)
{
    struct Named { const char16_t* form; const char16_t* becomes; };
    static constexpr Named named[] = {
        {u"&quot;", u"\""}, {u"&apos;", u"'"}, {u"&#39;", u"'"}, {u"&lt;", u"<"}, {u"&gt;", u">"},
        {u"&nbsp;", u" "}, {u"&ndash;", u"\u2013"}, {u"&mdash;", u"\u2014"}, {u"&hellip;", u"\u2026"},
        {u"&rsquo;", u"\u2019"}, {u"&lsquo;", u"\u2018"}, {u"&rdquo;", u"\u201D"}, {u"&ldquo;", u"\u201C"},
    };
    QString text = input;
    // The ampersand entity is missing from the table on purpose of order: it is decoded last, so
    // "&amp;lt;" ends as "&lt;" and not as "<".
    for (const auto& n : named)
        text.replace(QString::fromUtf16(n.form), QString::fromUtf16(n.becomes));

    const QRegularExpression& numeric = pattern(R"(&#(x?)([0-9A-Fa-f]+);)");
    if (numeric.isValid()) {
        QString out;
        qsizetype copied = 0;
        auto it = numeric.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            out += QStringView(text).mid(copied, m.capturedStart() - copied);
            copied = m.capturedEnd();
            bool ok = false;
            const uint code = m.captured(2).toUInt(&ok, m.captured(1) == u"x" ? 16 : 10);
            // A reference that is no valid character stays as written: a surrogate, a value above
            // 0x10FFFF, a number too large for uint, or hex digits without the x, such as "&#A9;".
            if (!ok || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
                out += m.captured(0);
                continue;
            }
            const char32_t scalar = code;
            out += QString::fromUcs4(&scalar, 1);
        }
        out += QStringView(text).mid(copied);
        text = out;
    }
    return text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

} // namespace UpdateBannerKit::UpdateBannerLogic
