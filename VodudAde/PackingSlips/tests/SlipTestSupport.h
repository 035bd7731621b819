#pragma once
// Slips made in a few lines, and PDFs read back with poppler: each page's
// text (NFKC, since the PDF writer sets ligatures) and its words with their
// boxes in page points (y down, as poppler gives them).
#include "PackingSlips/PackingSlip.h"

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>
#include <poppler/qt6/poppler-qt6.h>

namespace VodudAde::SlipTest {

inline PackingSlip slip(int items, int addressLines = 3, const QString& order = "1001", const QString& buyer = "Jane Doe")
{
    PackingSlip s;
    s.id = order.isEmpty() ? QStringLiteral("row-2") : order;
    s.order = order;
    s.date = "2024-03-01";
    s.buyer = buyer;
    const QStringList lines{"12 Main St", "Apt 4", "Springfield, IL 62704", "Canada", "Extra line", "Sixth line"};
    s.address = lines.mid(0, addressLines);
    for (int i = 0; i < items; ++i)
        s.items.append({QStringLiteral("Item %1").arg(i + 1), QString(), 1, QString()});
    return s;
}

struct Word {
    QString text;
    QRectF box;
};

struct PdfText {
    QList<QString> pages;         // NFKC text of each page
    QList<QList<Word>> words;     // words of each page
    QList<QSizeF> sizes;          // page sizes in points
    bool loaded = false;
};

inline PdfText readPdf(const QByteArray& data)
{
    PdfText result;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document || document->isLocked())
        return result;
    result.loaded = true;
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = document->page(i);
        result.pages.append(page->text(QRectF()).normalized(QString::NormalizationForm_KC));
        result.sizes.append(page->pageSizeF());
        QList<Word> words;
        for (const auto& box : page->textList())
            words.append({box->text().normalized(QString::NormalizationForm_KC), box->boundingBox()});
        result.words.append(words);
    }
    return result;
}

// The first word of a page equal to `text`, or none.
inline const Word* findWord(const QList<Word>& words, const QString& text)
{
    for (const Word& w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

} // namespace VodudAde::SlipTest
