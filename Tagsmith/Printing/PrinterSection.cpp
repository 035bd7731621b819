/*
 * Shows one design's own print settings as a form and writes the user's edits straight to the
 * model. The resolution, sideways and nudge handlers change the design through
 * BenchModel::editTemplate; when the model reports a changed template, refresh sets the controls
 * from the stored design. The design is thus the single source of the values, and a change made
 * elsewhere shows up here the same way.
 */
#include "Tagsmith/Printing/PrinterSection.h"

#include "Tagsmith/Kit/LengthField.h"
#include "Tagsmith/Printing/PrinterStatusView.h"

#include "Model/PrintSettings.h"
#include "Output/SheetLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>

namespace Tagsmith {

using namespace VodudAde;
using Property = BenchModel::Property;

QString dpiPresetTitle(qint64 dpi)
{
    // A resolution without a title of its own still gets readable text: 406 gives "406 dpi".
    switch (dpi) {
    case 203: return QStringLiteral("203 – Rollo, Zebra");
    case 300: return QStringLiteral("300 – DYMO, Brother");
    case 600: return QStringLiteral("600 – inkjet, laser");
    default: return QString::number(dpi) + QStringLiteral(" dpi");
    }
}

PrinterSection::PrinterSection(BenchModel& model, QWidget* parent)
    : Kit::Section(QStringLiteral("Printer"), parent), m_model(model)
{
    QFormLayout* form = this->form();
    m_status = new PrinterStatusView(model.printers(), [this] { m_model.setShowPrinterSetup(true); }, this);
    form->addRow(m_status);

    m_dpi = new QComboBox(this);
    for (qint64 dpi : PrintSettings::resolutions)
        m_dpi->addItem(dpiPresetTitle(dpi), dpi);
    m_dpi->setToolTip(QStringLiteral("How many dots per inch (dpi) the printer prints; it’s on the printer’s box. "
                                     "Barcodes are drawn to match, so they scan."));
    form->addRow(QStringLiteral("Sharpness (dpi)"), m_dpi);
    connect(m_dpi, &QComboBox::activated, this, [this](int index) {
        const qint64 dpi = m_dpi->itemData(index).toLongLong();
        // activated also comes when the user picks the entry already chosen; the comparison keeps
        // that from counting as an edit.
        if (dpi != m_model.template_().print.dpi)
            m_model.editTemplate([&](LabelTemplate& t) { t.print.dpi = dpi; });
    });

    m_rotate = new QCheckBox(this);
    m_rotate->setAccessibleName(QStringLiteral("Print sideways"));
    m_rotate->setToolTip(QStringLiteral("Turns the label 90° on the page, for printers whose labels feed the other "
                                        "way. Turn it on if labels come out sideways."));
    form->addRow(QStringLiteral("Print sideways"), m_rotate);
    // clicked, unlike toggled, does not come from setChecked, so refresh can set the box without
    // editing the design again.
    connect(m_rotate, &QCheckBox::clicked, this, [this](bool on) {
        m_model.editTemplate([&](LabelTemplate& t) { t.print.rotate = on; });
    });

    m_right = new Kit::LengthField(QStringLiteral("Move right"), 2, this);
    m_right->setToolTip(QStringLiteral("Shifts just this design to the right (a minus number moves it left). "
                                       "Printer Setup fixes every label for a printer."));
    form->addRow(QStringLiteral("Move right"), m_right);
    // The value arrives in points and is stored as it is; the design's unit only comes in when
    // refresh hands the offset back for display.
    m_right->committed = [this](double points) {
        m_model.editTemplate([&](LabelTemplate& t) { t.print.offsetX = points; });
    };
    m_down = new Kit::LengthField(QStringLiteral("Move down"), 2, this);
    m_down->setToolTip(QStringLiteral("Shifts just this design down (a minus number moves it up)."));
    form->addRow(QStringLiteral("Move down"), m_down);
    m_down->committed = [this](double points) {
        m_model.editTemplate([&](LabelTemplate& t) { t.print.offsetY = points; });
    };

    setFooter(QStringLiteral("Labels print off center or the wrong size? Printer Setup fixes it once for every label."));
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::template_)
            refresh();
    });
    // The signal reports only later changes, so the first values are set here.
    refresh();
}

void PrinterSection::refresh()
{
    const LabelTemplate& tmpl = m_model.template_();
    {
        const QSignalBlocker block(m_dpi);
        m_dpi->setCurrentIndex(m_dpi->findData(qint64(tmpl.print.dpi))); // another value selects nothing
    }
    {
        const QSignalBlocker block(m_rotate);
        m_rotate->setChecked(tmpl.print.rotate);
    }
    // A design on a label sheet has no sideways row. Its rotate value is only hidden, not reset.
    form()->setRowVisible(m_rotate, !sheetLayout(tmpl));
    m_right->setValue(tmpl.print.offsetX, tmpl.size.unit);
    m_down->setValue(tmpl.print.offsetY, tmpl.size.unit);
}

} // namespace Tagsmith
