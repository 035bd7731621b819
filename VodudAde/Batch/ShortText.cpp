#include "Batch/ShortText.h"
#include "Batch/StackedText.h"

#include "Core/Text.h"

#include <QList>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace VodudAde {

namespace {

// Positions (in UTF-16 units) of every grapheme boundary, 0 and the end included.
QList<qsizetype> graphemeBoundaries(const QString& text)
{
    QList<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() != -1)
        bounds.append(finder.position());
    if (bounds.last() != text.size())
        bounds.append(text.size());
    return bounds;
}

QString trimChars(QString text, QStringView chars)
{
    qsizetype from = 0, to = text.size();
    while (from < to && chars.contains(text.at(from)))
        ++from;
    while (to > from && chars.contains(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

} // namespace

QString ShortText::middle(const QString& original, int limit)
{
    const QString text = Text::trimWhitespace(original);
    const QList<qsizetype> bounds = graphemeBoundaries(text);
    const qsizetype count = bounds.size() - 1;
    if (limit <= 0 || count <= limit)
        return text;

    const QString ellipsis = QStringLiteral("…");
    if (limit < 8)
        return text.left(bounds[std::max(limit - 1, 1)]) + ellipsis;

    const int headCount = (2 * limit - 6) / 3;
    const int tailCount = limit - 3 - headCount;
    QString head = text.left(bounds[headCount]);
    QString tail = text.mid(bounds[count - tailCount]);

    // The head ends before its last space when that space lies in its last third.
    const QList<qsizetype> headBounds = graphemeBoundaries(head);
    for (qsizetype i = headBounds.size() - 2; i >= 0; --i) {
        if (headBounds[i + 1] - headBounds[i] == 1 && head.at(headBounds[i]) == u' ') {
            if (i >= (2 * headCount) / 3)
                head.truncate(headBounds[i]);
            break;
        }
    }
    // The tail starts after its first space when that space lies in its first third.
    const QList<qsizetype> tailBounds = graphemeBoundaries(tail);
    for (qsizetype i = 0; i + 1 < tailBounds.size(); ++i) {
        if (tailBounds[i + 1] - tailBounds[i] == 1 && tail.at(tailBounds[i]) == u' ') {
            if (i <= tailCount / 3)
                tail.remove(0, tailBounds[i + 1]);
            break;
        }
    }
    head = trimChars(head, u" ,;:-\u2013");
    tail = Text::trimSpacesTabs(tail);
    return head + QStringLiteral(" … ") + tail;
}

QString StackedText::lines(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[ \\n\\t\\r]+"));
    return text.split(separators, Qt::SkipEmptyParts).join(u'\n');
}

int StackedText::count(const QString& text)
{
    return int(text.count(u'\n')) + 1;
}

} // namespace VodudAde
