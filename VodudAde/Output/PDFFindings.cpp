/*
 * Gathers what would go wrong on single printed pages into one summary and words it for messages.
 * A page's report passes through add, which files the page number under each kind of problem
 * reported and drops the counts. The page lists stay as they were called, with order and repeats,
 * so list sorts and thins out its own copy when the text is made.
 */
#include "Output/PDFFindings.h"

#include <QHashFunctions>
#include <algorithm>

namespace VodudAde {

bool PageFindings::isEmpty() const
{
    return !pendingRedaction && !losesContent && !showsHidden && !coveredWords && leftOut == 0 && !secretField
        && links == 0 && unsureFields == 0 && fieldNames.isEmpty() && !xfaForm;
}

size_t qHash(const PageFindings& f, size_t seed)
{
    // Takes in each field the defaulted == compares; a field added to the struct has to be added
    // here and in isEmpty by hand.
    return qHashMulti(seed, f.pendingRedaction, f.losesContent, f.showsHidden, f.coveredWords, f.leftOut,
                      f.secretField, f.links, f.unsureFields, f.fieldNames, f.xfaForm);
}

bool PDFFindings::isEmpty() const
{
    return redactionPages.isEmpty() && lostPages.isEmpty() && hiddenPages.isEmpty() && coveredPages.isEmpty()
        && leftOutPages.isEmpty() && secretPages.isEmpty() && linkPages.isEmpty() && unsureFieldPages.isEmpty()
        && fieldNames.isEmpty() && xfaPages.isEmpty() && textLostPages.isEmpty();
}

void PDFFindings::add(const PageFindings& f, int page)
{
    if (f.pendingRedaction)
        redactionPages.append(page);
    if (f.losesContent)
        lostPages.append(page);
    if (f.showsHidden)
        hiddenPages.append(page);
    if (f.coveredWords)
        coveredPages.append(page);
    if (f.leftOut > 0)
        leftOutPages.append(page);
    if (f.secretField)
        secretPages.append(page);
    if (f.links > 0)
        linkPages.append(page);
    if (f.unsureFields > 0)
        unsureFieldPages.append(page);
    if (f.xfaForm)
        xfaPages.append(page);
    // Names are kept in the order first met, and one shared by several pages is entered once.
    for (const QString& name : f.fieldNames)
        if (!fieldNames.contains(name))
            fieldNames.append(name);
}

QString PDFFindings::list(const QList<int>& pages)
{
    QList<int> sorted = pages;
    std::sort(sorted.begin(), sorted.end());
    // unique drops only neighbouring repeats, hence the sort before it. A repeat left in would
    // break a run: 4, 5, 5, 6 would not become 4–6.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());

    QStringList parts;
    qsizetype i = 0;
    while (i < sorted.size()) {
        qsizetype end = i;
        // Compared by difference so that the largest int does not overflow.
        while (end + 1 < sorted.size() && sorted[end + 1] - sorted[end] == 1)
            ++end;
        // For 1, 2, 4, 5, 6, 7 the first run has end - i = 1 and is written singly, the second has
        // 3 and becomes 4–7.
        if (end - i >= 2) {
            parts << QString::number(sorted[i]) + QChar(0x2013) + QString::number(sorted[end]);
        } else {
            for (qsizetype k = i; k <= end; ++k)
                parts << QString::number(sorted[k]);
        }
        i = end + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString PDFFindings::names(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        if (!name.isEmpty())
            quoted << QChar(0x201C) + name + QChar(0x201D);
    return quoted.join(QStringLiteral(", "));
}

size_t qHash(const PDFFindings& f, size_t seed)
{
    return qHashMulti(seed, f.redactionPages, f.lostPages, f.hiddenPages, f.coveredPages, f.leftOutPages,
                      f.secretPages, f.linkPages, f.unsureFieldPages, f.fieldNames, f.xfaPages, f.textLostPages);
}

} // namespace VodudAde
