#include "Batch/ShortText.h"
#include "Batch/StackedText.h"

#include "Core/Text.h"

#include <QList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <numeric>

namespace VodudAde {

namespace {

// The grapheme clusters of a text, as positions in UTF-16 units.
class Clusters {
public:
    explicit Clusters(const QString& text)
    {
        // Printable ASCII: every character is a cluster, no table needed.
        m_simple = std::all_of(text.cbegin(), text.cend(),
                               [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
        if (m_simple) {
            m_count = text.size();
            return;
        }
        m_bounds.append(0);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        while (finder.toNextBoundary() != -1)
            m_bounds.append(finder.position());
        if (m_bounds.last() != text.size())
            m_bounds.append(text.size());
        m_count = m_bounds.size() - 1;
    }

    qsizetype count() const { return m_count; }
    // Where cluster i starts (i = count: the end of the text).
    qsizetype position(qsizetype i) const { return m_simple ? i : m_bounds.at(i); }
    // Whether cluster i is a lone space.
    bool isSpace(const QString& text, qsizetype i) const
    {
        return position(i + 1) - position(i) == 1 && text.at(position(i)) == u' ';
    }

private:
    bool m_simple = false;
    qsizetype m_count = 0;
    QList<qsizetype> m_bounds;
};

QStringView trimChars(QStringView text, QStringView chars)
{
    qsizetype from = 0, to = text.size();
    while (from < to && chars.contains(text.at(from)))
        ++from;
    while (to > from && chars.contains(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QStringView trimSpacesTabs(QStringView text)
{
    return trimChars(text, u" \t");
}

} // namespace

QString ShortText::middle(const QString& original, int limit)
{
    const QString text = Text::trimWhitespace(original);
    if (limit <= 0 || text.size() <= limit)
        return text; // never more clusters than UTF-16 units
    const Clusters clusters(text);
    const qsizetype count = clusters.count();
    if (count <= limit)
        return text;

    if (limit < 8)
        return text.left(clusters.position(std::max(limit - 1, 1))) + QStringLiteral("…");

    const qsizetype headCount = (2 * limit - 6) / 3;
    const qsizetype tailCount = limit - 3 - headCount;
    const qsizetype tailStart = count - tailCount;

    // The head ends before its last space when that space lies in its last third.
    qsizetype headEnd = headCount;
    for (qsizetype i = headCount - 1; i >= 0; --i) {
        if (clusters.isSpace(text, i)) {
            if (i >= (2 * headCount) / 3)
                headEnd = i;
            break;
        }
    }
    // The tail starts after its first space when that space lies in its first third.
    qsizetype tailFrom = tailStart;
    for (qsizetype i = tailStart; i < count; ++i) {
        if (clusters.isSpace(text, i)) {
            if (i - tailStart <= tailCount / 3)
                tailFrom = i + 1;
            break;
        }
    }
    const QStringView head = trimChars(QStringView(text).left(clusters.position(headEnd)), u" ,;:-\u2013");
    const QStringView tail = trimSpacesTabs(QStringView(text).mid(clusters.position(tailFrom)));
    QString result;
    result.reserve(head.size() + tail.size() + 3);
    result.append(head).append(QStringLiteral(" … ")).append(tail);
    return result;
}

QString StackedText::lines(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool inWord = false;
    for (QChar c : text) {
        if (c == u' ' || c == u'\n' || c == u'\t' || c == u'\r') {
            inWord = false;
            continue;
        }
        if (!inWord && !result.isEmpty())
            result.append(u'\n');
        inWord = true;
        result.append(c);
    }
    return result;
}

int StackedText::count(const QString& text)
{
    return int(text.count(u'\n')) + 1;
}

} // namespace VodudAde
