/*
 * Shows and edits how envelopes are fed and shifted for the current printer, holding no copy of
 * that setup itself. Each action reads the setup afresh from EnvelopeModel, changes one part and
 * stores the whole through setPrinterSetup. The widgets are filled only by refresh(), which runs
 * at the end of construction and again on the model's printers and book changes and on three
 * PrinterMonitor signals. The static helpers do the step and limit arithmetic without needing a
 * form.
 */
#include "Tagsmith/Envelopes/EnvelopePrinterForm.h"

#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/EnvelopeModel.h"
#include "Tagsmith/Models/PrinterMonitor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace Tagsmith {

using namespace VodudAde;
using Property = EnvelopeModel::Property;

// The result is in points, 72 to the inch: 72 / 32 = 2.25 for 1/32 inch, and 72 / 25.4 / 2, about
// 1.417, for half a millimetre. Every unit other than inches gets the metric step, and stepText()
// must branch the same way so that the tooltips name the distance really moved.
double EnvelopePrinterForm::step(LengthUnit unit)
{
    return unit == LengthUnit::inches ? 2.25 : 72 / 25.4 / 2;
}

QString EnvelopePrinterForm::stepText(LengthUnit unit)
{
    return unit == LengthUnit::inches ? QStringLiteral("1/32 inch") : QStringLiteral("half a millimeter");
}

// Each axis is limited on its own, so a press against one limit still lets the other axis move.
// From 0, 32 presses of 2.25 reach 72 exactly. In half millimetres 50 presses give about 70.87,
// and the 51st is cut to 72 instead of reaching 72.28.
std::pair<double, double> EnvelopePrinterForm::nudged(const EnvelopePrinterSetup& setup, double dx, double dy)
{
    const double limit = EnvelopePrinterSetup::maxOffset;
    // Raised to −72 first, then lowered to 72.
    auto clamp = [limit](double value) { return std::min(limit, std::max(-limit, value)); };
    return {clamp(setup.offsetX + dx), clamp(setup.offsetY + dy)};
}

EnvelopePrinterForm::EnvelopePrinterForm(EnvelopeModel& envelopes, QWidget* parent)
    : QWidget(parent), m_envelopes(envelopes)
{
    setObjectName(QStringLiteral("envelopePrinterForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_printer = Kit::plainLabel(this);
    m_printer->setObjectName(QStringLiteral("printerLine"));
    m_printer->setTextFormat(Qt::PlainText);
    m_printer->setWordWrap(true);
    Kit::scaleFont(m_printer, 0.92, false, QFont::Medium);
    column->addWidget(m_printer);

    auto* feedRow = new QHBoxLayout;
    auto* feedLabel = Kit::plainLabel(QStringLiteral("Feed"), this);
    m_feed = new QComboBox(this);
    m_feed->setAccessibleName(QStringLiteral("Feed"));
    // The item data carries the feed as an int. The handler below casts it back and refresh()
    // looks it up, so neither depends on the order of the cases or on the wording of the titles.
    for (EnvelopeFeed feed : EnumCases<EnvelopeFeed>::cases)
        m_feed->addItem(title(feed), int(feed));
    feedLabel->setBuddy(m_feed);
    feedRow->addWidget(feedLabel);
    feedRow->addWidget(m_feed, 1);
    column->addLayout(feedRow);
    // activated comes only from the user's choice, not from setCurrentIndex(), so filling the menu
    // never stores anything. The offsets are read at that moment and passed on unchanged, because
    // setPrinterSetup takes feed and offsets together.
    connect(m_feed, &QComboBox::activated, this, [this](int index) {
        const EnvelopePrinterSetup current = setup();
        m_envelopes.setPrinterSetup(EnvelopeFeed(m_feed->itemData(index).toInt()), current.offsetX, current.offsetY);
    });

    m_detail = Kit::captionLabel({}, this);
    column->addWidget(m_detail);

    auto* nudgeRow = new QHBoxLayout;
    nudgeRow->setSpacing(12);
    auto* pad = new QGridLayout;
    pad->setSpacing(2);
    const QColor ink = palette().color(QPalette::ButtonText);
    // Builds one arrow button whose click nudges by the given direction. Up is y = -1 and down is
    // y = 1, so a positive vertical offset moves the printing down the envelope.
    auto arrow = [&](const QString& symbol, int x, int y) {
        auto* button = new QPushButton(this);
        button->setIcon(SymbolImage::icon(symbol, ink));
        button->setIconSize(QSize(14, 14));
        button->setFixedWidth(34);
        // Holding a button down counts as one press, so each click stores exactly one step.
        button->setAutoRepeat(false);
        connect(button, &QPushButton::clicked, this, [this, x, y] { nudge(x, y); });
        return button;
    };
    m_up = arrow(QStringLiteral("arrow.up"), 0, -1);
    m_left = arrow(QStringLiteral("arrow.left"), -1, 0);
    m_down = arrow(QStringLiteral("arrow.down"), 0, 1);
    m_right = arrow(QStringLiteral("arrow.right"), 1, 0);
    // The arrows lie like cursor keys: up alone above, then left, down and right in the row
    // beneath.
    pad->addWidget(m_up, 0, 1);
    pad->addWidget(m_left, 1, 0);
    pad->addWidget(m_down, 1, 1);
    pad->addWidget(m_right, 1, 2);
    nudgeRow->addLayout(pad);
    auto* summaryColumn = new QVBoxLayout;
    summaryColumn->setSpacing(4);
    m_summary = Kit::plainLabel(this);
    m_summary->setObjectName(QStringLiteral("nudgeSummary"));
    m_summary->setWordWrap(true);
    Kit::scaleFont(m_summary, 0.92);
    summaryColumn->addWidget(m_summary);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    // Only the nudge is cleared; the feed is read back and stored again as it was.
    connect(m_reset, &QPushButton::clicked, this, [this] {
        m_envelopes.setPrinterSetup(setup().feed, 0, 0);
    });
    summaryColumn->addWidget(m_reset, 0, Qt::AlignLeft);
    nudgeRow->addLayout(summaryColumn, 1);
    column->addLayout(nudgeRow);

    m_alignment = new QPushButton(QStringLiteral("Print Alignment Sheet…"), this);
    m_alignment->setToolTip(QStringLiteral("A dashed box a quarter inch in from every edge: print it on an envelope, "
                                           "then nudge until it sits evenly. Saved for this printer."));
    connect(m_alignment, &QPushButton::clicked, this, [this] { m_envelopes.printAlignmentSheet(); });
    column->addWidget(m_alignment, 0, Qt::AlignLeft);

    column->addWidget(
        Kit::captionLabel(QStringLiteral("Saved for this printer. Choose another printer in Label › Printer Setup."),
                             this));

    // Other changes, such as the selection, alter nothing shown here and are skipped. A nudge
    // needs no refresh call of its own, since the texts follow the model's signal.
    connect(&m_envelopes, &EnvelopeModel::changed, this, [this](Property property) {
        if (property == Property::printers || property == Property::book)
            refresh();
    });
    PrinterMonitor& monitor = m_envelopes.bench().printers();
    connect(&monitor, &PrinterMonitor::printersChanged, this, &EnvelopePrinterForm::refresh);
    connect(&monitor, &PrinterMonitor::systemDefaultChanged, this, &EnvelopePrinterForm::refresh);
    connect(&monitor, &PrinterMonitor::chosenChanged, this, &EnvelopePrinterForm::refresh);
    // Comes last because refresh() writes to the labels, the menu and the buttons, which must all
    // exist by then.
    refresh();
}

QString EnvelopePrinterForm::printerName() const
{
    return m_envelopes.currentPrinterName();
}

EnvelopePrinterSetup EnvelopePrinterForm::setup() const
{
    return m_envelopes.currentSetup();
}

// The unit belongs to the envelope size, not to the printer, so the same printer can step in
// inches for one envelope and in millimetres for another.
LengthUnit EnvelopePrinterForm::unit() const
{
    return m_envelopes.envelopeSize().size.unit;
}

// Turns a direction into points and stores the limited result under the same feed. With an
// envelope in inches, nudge(0, -1) from offsets (0, 4.5) stores (0, 2.25).
void EnvelopePrinterForm::nudge(int stepsX, int stepsY)
{
    const EnvelopePrinterSetup current = setup();
    const double size = step(unit());
    const auto [x, y] = nudged(current, stepsX * size, stepsY * size);
    m_envelopes.setPrinterSetup(current.feed, x, y);
}

// Reads name, setup and unit again and rewrites every text, so it may be called at any time and
// for any of the signals.
void EnvelopePrinterForm::refresh()
{
    const QString name = printerName();
    m_printer->setText(name.isEmpty() ? QStringLiteral("No printer: add one in the system’s printer settings.") : name);
    const EnvelopePrinterSetup current = setup();
    {
        // The index is set silently, so a refresh is not taken for a change of the menu. A feed
        // that findData() does not find gives -1, which leaves the menu without a current item.
        const QSignalBlocker block(m_feed);
        m_feed->setCurrentIndex(m_feed->findData(int(current.feed)));
    }
    m_detail->setText(detail(current.feed));
    const LengthUnit lengthUnit = unit();
    const QString by = stepText(lengthUnit);
    const std::pair<QPushButton*, const char*> arrows[] = {{m_up, "Move the printing up by "},
                                                           {m_left, "Move the printing left by "},
                                                           {m_down, "Move the printing down by "},
                                                           {m_right, "Move the printing right by "}};
    for (const auto& [button, phrase] : arrows) {
        button->setToolTip(QString::fromUtf8(phrase) + by);
        button->setAccessibleName(QString::fromUtf8(phrase) + by);
    }
    m_summary->setText(current.summary(lengthUnit));
    // The comparison with zero is exact. Reset stores literal zeros, and 2.25 has an exact binary
    // form, so inch steps out and back also return to exactly 0 and disable the button.
    m_reset->setEnabled(!(current.offsetX == 0 && current.offsetY == 0));
}

} // namespace Tagsmith
