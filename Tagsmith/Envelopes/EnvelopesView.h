#pragma once
// The root of the Envelopes tab: the empty state while the card list has
// no address, else the list pane beside the side panel; the "Reading your
// contacts…" overlay over either; and the tab's two sheets (the contacts
// group picker, the return-address editor) and the offer to mark printed
// envelopes as sent, each shown while its model value holds and clearing
// it however it closes.
#include "Tagsmith/Envelopes/ContactGroupPicker.h"
#include "Tagsmith/Envelopes/ReturnAddressEditor.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>

class QStackedWidget;

namespace Tagsmith {

class BenchModel;
class EnvelopeListPane;
class EnvelopeModel;
class EnvelopeSidePanel;
class EnvelopesEmptyView;

class EnvelopesView : public QWidget {
    Q_OBJECT
public:
    // Shows a sheet or alert of the tab above whatever the window has open.
    using Presenter = std::function<void(QDialog*)>;

    EnvelopesView(BenchModel& bench, EnvelopeModel& envelopes, Presenter present = {}, QWidget* parent = nullptr);

    // "Mark this envelope as sent for 2025?" / "Mark these 3 envelopes as sent for 2025?".
    static QString markTitle(qsizetype count, qint64 year);
    static QString markText(qint64 year);

    QStackedWidget* stack() const { return m_stack; }
    EnvelopesEmptyView* emptyView() const { return m_empty; }
    QWidget* workingLayout() const { return m_working; }
    EnvelopeListPane* listPane() const { return m_list; }
    EnvelopeSidePanel* sidePanel() const { return m_side; }
    QWidget* readingOverlay() const { return m_overlay; }
    ContactGroupPicker* groupPicker() const { return m_picker; }
    ReturnAddressEditor* returnEditor() const { return m_returnEditor; }
    QMessageBox* markOffer() const { return m_markOffer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncLayout();
    void syncOverlay();
    void syncPicker();
    void syncReturnEditor();
    void syncMarkOffer();
    void present(QDialog* dialog);
    // Closes a sheet the model no longer wants, without its close handler.
    static void dismiss(QDialog* dialog);

    BenchModel& m_bench;
    EnvelopeModel& m_envelopes;
    Presenter m_present;
    QStackedWidget* m_stack = nullptr;
    EnvelopesEmptyView* m_empty = nullptr;
    QWidget* m_working = nullptr;
    EnvelopeListPane* m_list = nullptr;
    EnvelopeSidePanel* m_side = nullptr;
    QWidget* m_overlay = nullptr;
    QPointer<ContactGroupPicker> m_picker;
    QPointer<ReturnAddressEditor> m_returnEditor;
    QPointer<QMessageBox> m_markOffer;
};

} // namespace Tagsmith
