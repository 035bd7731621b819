/*
 * Decides whether a printer prints colour by looking for known keywords in its name and model.
 * Both texts are normalised and joined, and one keyword found anywhere in the result marks a label
 * printer; an explicit override skips the search. The keyword lists are built on first use and
 * then shared.
 */
#include "Model/PrinterInk.h"

namespace VodudAde::PrinterInk {

const QList<BrandWords>& brands()
{
    static const QList<BrandWords> list{
        {QStringLiteral("rollo"), {QStringLiteral("rollo")}},
        {QStringLiteral("dymo"), {QStringLiteral("dymo"), QStringLiteral("labelwriter")}},
        {QStringLiteral("zebra"),
         {QStringLiteral("zebra"), QStringLiteral("zdesigner"), QStringLiteral("zd4"), QStringLiteral("zd6"),
          QStringLiteral("gk420"), QStringLiteral("gx420"), QStringLiteral("lp 2844"), QStringLiteral("zp 450"),
          QStringLiteral("zp450")}},
        {QStringLiteral("brother"), {QStringLiteral("brother"), QStringLiteral("ql-"), QStringLiteral("ql ")}},
    };
    return list;
}

const QStringList& words()
{
    static const QStringList list = [] {
        QStringList all;
        for (const BrandWords& brand : brands())
            all += brand.words;
        // A new word must be lower case, with single blanks and no "_", because it is searched for
        // in normalised text, which has no other form.
        all += QStringList{QStringLiteral("thermal"), QStringLiteral("label printer"), QStringLiteral("munbyn"),
                           QStringLiteral("phomemo"), QStringLiteral("polono"),        QStringLiteral("itari"),
                           QStringLiteral("jadens"),  QStringLiteral("xprinter"),      QStringLiteral("idprt"),
                           QStringLiteral("arkscan"), QStringLiteral("4barcode"),      QStringLiteral("nelko"),
                           QStringLiteral("beeprt"),  QStringLiteral("hprt"),          QStringLiteral("godex"),
                           QStringLiteral("sato "),   QStringLiteral("datamax"),       QStringLiteral("tsc "),
                           QStringLiteral("tsc-"),    QStringLiteral("zjiang"),        QStringLiteral("vretti"),
                           QStringLiteral("k comer")};
        return all;
    }();
    return list;
}

QString normalized(const QString& text)
{
    QString key = text.toLower();
    key.replace(u'_', u' ');
    // The cut comes before simplified and keeps a keyword in the computer's name from counting:
    // "Label_Printer @ Thermal-PC" becomes "label printer".
    const qsizetype shared = key.indexOf(QLatin1String(" @ "));
    if (shared >= 0)
        key.truncate(shared);
    return key.simplified();
}

bool isLabelPrinter(const QString& name, const QString& model)
{
    // The joining blank also stands after the name when the model is empty, so a name that ends in
    // a keyword with a trailing blank is still found.
    const QString text = normalized(name) + u' ' + normalized(model).toLower();
    for (const QString& word : words()) {
        if (text.contains(word))
            return true;
    }
    return false;
}

bool printsColor(const QString& name, const QString& model, std::optional<bool> override)
{
    if (override)
        return *override;
    // A printer that matches no keyword counts as colour, and so do an empty name and model.
    return !isLabelPrinter(name, model);
}

} // namespace VodudAde::PrinterInk
