/*
 * The constructor builds both pages of the stack and the floating overlay once; after that
 * EnvelopeModel::changed drives the view, each handled property going to one sync method. The sync
 * methods take no arguments and read the model's current value, so they can run at any time and
 * more than once. Dialogs are made on demand and held in QPointers, which turn null when a dialog
 * deletes itself. Their finished handlers write the outcome back to the model, and that can lead
 * into the same sync method again, so a handler drops its pointer before it touches the model.
 */
#include "Tagsmith/Envelopes/EnvelopesView.h"

#include "Tagsmith/Envelopes/ContactGroupPicker.h"
#include "Tagsmith/Envelopes/EnvelopeListPane.h"
#include "Tagsmith/Envelopes/EnvelopeSidePanel.h"
#include "Tagsmith/Envelopes/EnvelopesEmptyView.h"
#include "Tagsmith/Envelopes/ReturnAddressEditor.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Tagsmith {

using Property = EnvelopeModel::Property;

// Only a count of exactly 1 takes the singular. QString::number ignores the locale, so the year
// reads 2025 and not 2,025.
QString EnvelopesView::markTitle(qsizetype count, qint64 year)
{
    if (count == 1)
        return QStringLiteral("Mark this envelope as sent for ") + QString::number(year) + u'?';
    return QStringLiteral("Mark these ") + QString::number(count) + QStringLiteral(" envelopes as sent for ")
        + QString::number(year) + u'?';
}

QString EnvelopesView::markText(qint64 year)
{
    return QStringLiteral("The card list remembers who got a card in ") + QString::number(year)
        + QStringLiteral(", so next time you can print only who’s missing.");
}

EnvelopesView::EnvelopesView(BenchModel& bench, EnvelopeModel& envelopes, Presenter present, QWidget* parent)
    : QWidget(parent), m_bench(bench), m_envelopes(envelopes), m_present(std::move(present))
{
    setObjectName(QStringLiteral("envelopesView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_empty = new EnvelopesEmptyView(m_bench, m_envelopes, m_stack);
    m_stack->addWidget(m_empty);

    m_working = new QWidget(m_stack);
    m_working->setObjectName(QStringLiteral("envelopesWorking"));
    auto* row = new QHBoxLayout(m_working);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_list = new EnvelopeListPane(m_envelopes, m_working);
    // The stretch of 1 gives spare width to the list; the divider and the side panel are added
    // with none.
    row->addWidget(m_list, 1);
    auto* divider = new QFrame(m_working);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    row->addWidget(divider);
    m_side = new EnvelopeSidePanel(m_bench, m_envelopes, m_working);
    row->addWidget(m_side);
    m_stack->addWidget(m_working);

    // A child of the view itself and in no layout, so it can float over either page; syncOverlay()
    // has to place it by hand.
    auto* overlay = new QFrame(this);
    overlay->setObjectName(QStringLiteral("readingContacts"));
    overlay->setFrameShape(QFrame::StyledPanel);
    overlay->setAutoFillBackground(true);
    // The id selector must match the object name above. It keeps the border and background off the
    // label and progress bar inside.
    overlay->setStyleSheet(QStringLiteral("#readingContacts{border-radius:12px;border:1px solid palette(mid);"
                                          "background:palette(window);}"));
    auto* overlayColumn = new QVBoxLayout(overlay);
    overlayColumn->setContentsMargins(24, 24, 24, 24);
    auto* spinner = new QProgressBar(overlay);
    // An empty range turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    overlayColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    overlayColumn->addWidget(Kit::plainLabel(QStringLiteral("Reading your contacts…"), overlay), 0, Qt::AlignHCenter);
    // Clicks pass through to the page beneath, so the overlay doesn't block the tab.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_overlay = overlay;

    connect(&m_envelopes, &EnvelopeModel::changed, this, [this](Property property) {
        switch (property) {
        case Property::book: syncLayout(); break;
        case Property::importingContacts: syncOverlay(); break;
        case Property::groups: syncPicker(); break;
        case Property::showReturnEditor: syncReturnEditor(); break;
        case Property::justPrinted: syncMarkOffer(); break;
        default: break;
        }
    });
    // The signal reports only later changes, so state the model already holds is picked up here.
    // This can present a dialog from inside the constructor, which is why it comes last.
    syncLayout();
    syncOverlay();
    syncPicker();
    syncReturnEditor();
    syncMarkOffer();
}

void EnvelopesView::syncLayout()
{
    // Looks at the whole card list, not at the filter, so a filter that matches nobody still
    // leaves the working page up.
    m_stack->setCurrentWidget(m_envelopes.book().addresses.isEmpty() ? static_cast<QWidget*>(m_empty) : m_working);
}

void EnvelopesView::syncOverlay()
{
    m_overlay->setVisible(m_envelopes.importingContacts());
    // The size must be settled before the move, which centres by it: a view 900 wide and an
    // overlay 260 wide give x = 320.
    m_overlay->adjustSize();
    m_overlay->move((width() - m_overlay->width()) / 2, (height() - m_overlay->height()) / 2);
    m_overlay->raise();
}

void EnvelopesView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    syncOverlay();
}

void EnvelopesView::present(QDialog* dialog)
{
    // Set before either path shows the dialog, because modality doesn't change on a window that is
    // already visible.
    dialog->setWindowModality(Qt::WindowModal);
    if (m_present) {
        m_present(dialog);
        return;
    }
    // The dialogs are created without a parent. Passing the flags keeps this one a window of its
    // own, where a plain setParent() would embed it in the page. open() returns at once, so
    // results arrive through finished.
    dialog->setParent(window(), dialog->windowFlags() | Qt::Dialog);
    dialog->open();
}

void EnvelopesView::dismiss(QDialog* dialog)
{
    if (!dialog)
        return;
    // Cuts the finished handler off first, so hiding can't write to the model. hide() is not
    // close(), so WA_DeleteOnClose doesn't act and deletion is asked for here. It is deferred
    // because the call may come from inside one of the dialog's own callbacks, as when picking a
    // group clears the groups.
    dialog->disconnect();
    dialog->hide();
    dialog->deleteLater();
}

void EnvelopesView::syncPicker()
{
    const auto& groups = m_envelopes.groups();
    if (!groups) {
        dismiss(m_picker);
        m_picker = nullptr;
        return;
    }
    // A picker already open stays as it is; a new group list doesn't rebuild it.
    if (m_picker)
        return;
    auto* picker = new ContactGroupPicker(
        *groups, [this](const ContactGroupPicker::Group& group) { m_envelopes.importGroup(group); },
        [this] {
            // Checked here and in the finished handler, so whichever runs first clears the groups
            // and the other does nothing.
            if (m_envelopes.groups())
                m_envelopes.setGroups(std::nullopt);
        });
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::finished, this, [this, picker] {
        // The captured pointer is only compared, never followed. Clearing m_picker first means the
        // syncPicker() that setGroups() may set off finds nothing to dismiss.
        if (m_picker == picker)
            m_picker = nullptr;
        if (m_envelopes.groups())
            m_envelopes.setGroups(std::nullopt);
    });
    // Stored before it is shown, so a change arriving meanwhile finds it and builds no second
    // picker.
    m_picker = picker;
    present(picker);
}

void EnvelopesView::syncReturnEditor()
{
    if (!m_envelopes.showReturnEditor()) {
        dismiss(m_returnEditor);
        m_returnEditor = nullptr;
        return;
    }
    // Same pattern as the picker, with a flag in place of a value.
    if (m_returnEditor)
        return;
    auto* editor = new ReturnAddressEditor(m_envelopes);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    connect(editor, &QDialog::finished, this, [this, editor] {
        if (m_returnEditor == editor)
            m_returnEditor = nullptr;
        m_envelopes.setShowReturnEditor(false);
    });
    m_returnEditor = editor;
    present(editor);
}

void EnvelopesView::syncMarkOffer()
{
    const auto& printed = m_envelopes.justPrinted();
    if (!printed) {
        dismiss(m_markOffer);
        m_markOffer = nullptr;
        return;
    }
    if (m_markOffer)
        return;
    const qint64 year = m_envelopes.year();
    auto* box = new QMessageBox;
    box->setObjectName(QStringLiteral("markAsSent"));
    const QString title = markTitle(printed->size(), year);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(markText(year));
    Kit::keepPlain(box);
    // Qt's internal name for the main text label. If it isn't found, the heading just keeps its
    // ordinary font.
    if (auto* heading = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        Kit::scaleFont(heading, 1.0, true);
    QPushButton* mark = box->addButton(QStringLiteral("Mark as Sent"), QMessageBox::AcceptRole);
    QPushButton* notNow = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    box->setDefaultButton(mark);
    // Escape and the window's close button count as Not Now, so neither marks anything.
    box->setEscapeButton(notNow);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // A copy of its own, since the handler runs long after this function has returned and the
    // model's value may have changed by then.
    const QList<QUuid> ids = *printed;
    connect(box, &QMessageBox::finished, this, [this, box, mark, ids] {
        if (m_markOffer == box)
            m_markOffer = nullptr;
        // The envelopes printed are marked, whatever the list shows now.
        if (box->clickedButton() == mark)
            m_envelopes.setSent(true, ids);
        // Cleared after Not Now as well, or the offer would stay pending in the model.
        if (m_envelopes.justPrinted())
            m_envelopes.setJustPrinted(std::nullopt);
    });
    m_markOffer = box;
    present(box);
}

} // namespace Tagsmith
