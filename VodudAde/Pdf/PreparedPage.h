#pragma once
// A page prepared for drawing (inside the PDF area only): the page's
// content and marks on the one page of a document of its own, parsed by
// qpdf for copying and by poppler for rendering.
#include "Pdf/FaithfulPDF.h"

#include <poppler-qt6.h>

namespace VodudAde {

struct FaithfulPDF::Prepared {
    QByteArray bytes;
    std::unique_ptr<QPDF> pdf;
    std::unique_ptr<Poppler::Document> renderer;
    QRectF visible; // crop ∩ media of the source page, in page space
};

// A page's words as poppler finds them, in page space, chained into lines;
// and how many letters poppler and the content stream see.
struct FaithfulPDF::PageText {
    struct Word {
        QRectF bounds;
        QString text;
        int line = 0;
    };
    QList<Word> words;
    int kitLetters = 0;
    long long letters = 0;
};

} // namespace VodudAde
