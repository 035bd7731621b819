// Opening a PDF: refusals and permissions, unsearchable text, and the
// verdict of every text-field widget, none of which may crash, hang or
// take unbounded memory on hostile bytes.
#include "Pdf/FaithfulPDF.h"
#include "Pdf/FormFields.h"
#include "Pdf/PdfObjects.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstddef>
#include <cstdint>
#include <mutex>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VodudAde;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)FaithfulPDF::encryptPermissions(bytes);
    (void)FaithfulPDF::textLost(bytes);
    const auto opened = FaithfulPDF::open(bytes);
    if (!opened)
        return 0;
    const FaithfulPDF& pdf = **opened;
    if (pdf.printing() == FaithfulPDF::Printing::none || pdf.pageCount() <= 0)
        __builtin_trap();
    std::lock_guard lock(pdf.lock());
    try {
        const bool needs = pdfKey(pdfKey(pdf.document().getRoot(), "AcroForm"), "NeedAppearances").isBool();
        int widgets = 0;
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf.document()).getAllPages()) {
            for (QPDFObjectHandle annotation : pdfDictionaries(page.getObjectHandle(), "Annots")) {
                if (++widgets > 1000)
                    return 0;
                if (FormFields::inheritedName(annotation, "FT") != "Tx")
                    continue;
                QPDFObjectHandle normal = pdfKey(pdfKey(annotation, "AP"), "N");
                (void)FormFields::fieldVerdict(annotation, page.getObjectHandle(), normal, needs);
            }
        }
    } catch (const std::exception&) {
        // Page-tree walks that qpdf itself refuses end the run.
    }
    return 0;
}
