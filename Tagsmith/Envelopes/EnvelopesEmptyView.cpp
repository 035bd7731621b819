/*
 * Fills the tab while there are no addresses, with one button for each way to bring some in. Each
 * button only starts an action on EnvelopeModel; the view keeps no result. The contacts import is
 * queued with the model as its context, so it still runs if this view is gone by then, and is
 * dropped if the model is. The bench is used only to decide whether its spreadsheet can be
 * offered.
 */
#include "Tagsmith/Envelopes/EnvelopesEmptyView.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include "Addresses/AddressImport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Tagsmith {

using namespace VodudAde;

// Needs both a loaded table and one that looks like addresses. The check for a table comes first,
// because an empty optional must not be dereferenced.
bool EnvelopesEmptyView::offersSpreadsheet(const std::optional<SpreadsheetTable>& table)
{
    return table && AddressImport::looksLikeAddresses(*table);
}

EnvelopesEmptyView::EnvelopesEmptyView(BenchModel& bench, EnvelopeModel& envelopes, QWidget* parent)
    : QWidget(parent), m_bench(bench), m_envelopes(envelopes)
{
    setObjectName(QStringLiteral("envelopesEmpty"));
    // The shared empty state builds the symbol, title and text, and hands back its column so that
    // the buttons below continue the same layout.
    const Kit::EmptyState state = Kit::emptyState(
        this, QStringLiteral("envelope.open"), QStringLiteral("Print envelopes for your card list"), 1.45,
        QStringLiteral("Bring in your addresses from a Contacts group or a spreadsheet. They’re tidied (capitals, "
                       "apartment numbers, state codes, ZIPs), printed on #10, A7, 5 × 7 and other envelopes with "
                       "your return address, and the list remembers who got a card each year."),
        500);
    QVBoxLayout* column = state.column;

    const QColor ink = palette().color(QPalette::ButtonText);
    auto* large = new QHBoxLayout;
    large->setSpacing(12);
    // Equal stretches before and after the buttons keep the row centred at any width.
    large->addStretch(1);
    m_contacts = new QPushButton(SymbolImage::icon(QStringLiteral("person.crop.circle"),
                                                   palette().color(QPalette::HighlightedText)),
                                 QStringLiteral("Import from Contacts…"), this);
    Kit::makeProminent(m_contacts);
    m_file = new QPushButton(SymbolImage::icon(QStringLiteral("tablecells"), ink),
                             QStringLiteral("Import a CSV or Excel File…"), this);
    // Both main buttons get the same height, icon size and font scale, so only the accent fill
    // sets the contacts import apart.
    for (QPushButton* button : {m_contacts, m_file}) {
        button->setMinimumHeight(32);
        button->setIconSize(QSize(18, 18));
        Kit::scaleFont(button, 1.08);
        large->addWidget(button);
    }
    large->addStretch(1);
    column->addLayout(large);

    auto* small = new QHBoxLayout;
    small->setSpacing(12);
    small->addStretch(1);
    // Made in every case and shown or hidden by refresh(), so a table loaded later needs no new
    // widgets. The row's stretches centre the other button when this one is hidden.
    m_spreadsheet = new QPushButton(QStringLiteral("Use the Spreadsheet Tab’s List"), this);
    m_type = new QPushButton(QStringLiteral("Type an Address"), this);
    small->addWidget(m_spreadsheet);
    small->addWidget(m_type);
    small->addStretch(1);
    column->addLayout(small);

    auto* privacy = Kit::secondaryLabel(
        QStringLiteral("You choose which contacts file or folder is read. Addresses stay on this computer."), this, 0.92);
    privacy->setAlignment(Qt::AlignHCenter);
    column->addWidget(privacy, 0, Qt::AlignHCenter);

    // The contacts read starts once this click has returned.
    connect(m_contacts, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, &m_envelopes, [envelopes = &m_envelopes] { envelopes->importFromContacts(); }); });
    connect(m_file, &QPushButton::clicked, this, [this] { m_envelopes.chooseImportFile(); });
    connect(m_spreadsheet, &QPushButton::clicked, this, [this] { m_envelopes.importSpreadsheetTab(); });
    connect(m_type, &QPushButton::clicked, this, [this] { m_envelopes.addAddress(); });
    // Only a new or removed table can change the offer, so the bench's other changes are ignored.
    connect(&m_bench, &BenchModel::changed, this, [this](BenchModel::Property property) {
        if (property == BenchModel::Property::table)
            refresh();
    });
    // Sets the first state, since a table may have been loaded before this view was made and no
    // signal would follow.
    refresh();
}

void EnvelopesEmptyView::refresh()
{
    m_spreadsheet->setVisible(offersSpreadsheet(m_bench.table()));
}

} // namespace Tagsmith
