#pragma once
// The Envelopes tab's model: the card list (addresses, yearly marks, return
// address and design) kept in "Envelopes/card-list.json" with a debounced
// save, the envelope printer setups of "Envelopes/printers.json", the state
// of the card-list table (selection, year, filter, search) and the flags
// that open the tab's sheets. Address edits and imports are undo steps on
// the window's undo stack; envelopes, back flaps and the alignment sheet
// go through the one print road, or into a PDF.
//
// Everything here belongs to the GUI thread. Only the card-list writes (one
// writer, in order), file and contact reads leave it; their results come
// back to the GUI thread before they touch the model.
#include "Tagsmith/Models/ContactsImport.h"
#include "Tagsmith/Models/FeatureModels.h"

#include "Addresses/PostalAddress.h"
#include "Envelopes/CardList.h"
#include "Envelopes/EnvelopeBook.h"
#include "Envelopes/EnvelopeDesign.h"
#include "Envelopes/EnvelopePrinters.h"
#include "Envelopes/EnvelopeSize.h"
#include "Output/ProtectedPrint.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace VodudAde {
class Canvas;
}

namespace Tagsmith {

class BenchModel;

// Everything the model takes from outside, for tests; the defaults are the
// application's own.
struct EnvelopeModelOptions {
    // The wait after the last change before the card list is written.
    std::chrono::milliseconds saveDelay{600};
    // Today, for the year the list starts on.
    std::function<QDate()> today;

    // An open panel: one file (or one folder), none when cancelled.
    struct OpenPanel {
        QString title;
        QString message;
        QString prompt;       // the default button
        QStringList filters;  // name filters ("CSV files (*.csv)"); empty for a folder
        bool folder = false;
    };
    std::function<std::optional<QString>(const OpenPanel&)> choose;
    // Where the contacts are, asked when none is kept.
    enum class ContactsChoice { file, folder, cancel };
    std::function<ContactsChoice()> askContactsSource;
};

class EnvelopeModel : public QObject, public EnvelopeFeature {
    Q_OBJECT
public:
    using Options = EnvelopeModelOptions;
    enum class Action { print, pdf };

    // Observed properties; `changed` names the one that changed.
    enum class Property {
        book, printers, selection, year, filter, search, previewFlap, justPrinted, groups, importingContacts,
        showReturnEditor
    };
    Q_ENUM(Property)

    // The most addresses one import takes, and the longest field kept.
    static constexpr qsizetype maxImported = 10'000;
    static constexpr qsizetype maxFieldLength = VodudAde::PostalAddress::maxFieldLength;
    // Print jobs of more pages show their progress.
    static constexpr qsizetype progressAbove = 10;

    EnvelopeModel(BenchModel& bench, QString supportFolder, Options options = {});
    ~EnvelopeModel() override;

    BenchModel& bench() const { return *m_bench; }
    const QString& supportFolder() const { return m_supportFolder; }
    const QString& bookPath() const { return m_bookPath; }
    const QString& printersPath() const { return m_printersPath; }

    // ---- State ----
    const VodudAde::EnvelopeBook& book() const { return m_book; }
    // Every assignment, even of an equal book, schedules the save.
    void setBook(const VodudAde::EnvelopeBook& book);
    const VodudAde::EnvelopePrinters& printers() const { return m_printers; }
    const QSet<QUuid>& selection() const { return m_selection; }
    void setSelection(const QSet<QUuid>& ids);
    qint64 year() const { return m_year; }
    void setYear(qint64 year);
    VodudAde::CardList::Filter filter() const { return m_filter; }
    void setFilter(VodudAde::CardList::Filter filter);
    const QString& search() const { return m_search; }
    void setSearch(const QString& text);
    bool previewFlap() const { return m_previewFlap; }
    void setPreviewFlap(bool flap);
    const std::optional<QList<QUuid>>& justPrinted() const { return m_justPrinted; }
    void setJustPrinted(const std::optional<QList<QUuid>>& ids);
    const std::optional<QList<ContactsImport::Group>>& groups() const { return m_groups; }
    void setGroups(const std::optional<QList<ContactsImport::Group>>& groups);
    bool importingContacts() const { return m_importingContacts; }
    bool showReturnEditor() const { return m_showReturnEditor; }
    void setShowReturnEditor(bool show);

    // The book's design; writing it replaces the design in the book.
    const VodudAde::EnvelopeDesign& design() const { return m_book.design; }
    void setDesign(const VodudAde::EnvelopeDesign& design);
    // The book's return address; writing it replaces it in the book.
    void setReturnAddress(const VodudAde::PostalAddress& address);

    // ---- The list ----
    // The search as matched: spaces and tabs trimmed, lower-cased.
    static QString query(const QString& search);
    // The filter for `year`, then the query against name, organisation,
    // street, city, state, ZIP and country.
    bool matches(const VodudAde::PostalAddress& address, const QString& query) const;
    // The addresses passing `matches`, in card-list order.
    QList<VodudAde::PostalAddress> visibleAddresses() const;
    // The selected visible addresses, else every visible one.
    QList<VodudAde::PostalAddress> targets() const;
    // The first selected visible address, else the first visible one.
    std::optional<VodudAde::PostalAddress> currentAddress() const;

    // ---- Marks (no undo steps) ----
    void setSent(bool sent, const QList<QUuid>& ids);
    void setReceived(bool received, const QUuid& id);
    // Everyone shown, and every address not sent in `year` selected.
    void selectNotSent();

    // ---- Saving ----
    // Starts or restarts the wait before the card list is written.
    void scheduleSave();
    bool savePending() const { return m_saveTimer.isActive(); }
    // Writes a pending save now and waits for the writes under way
    // (on quitting and when the window closes).
    void flushPendingSave() override;
    QString sizeTitle() const override { return envelopeSize().title(); }
    // Waits for the writes already queued (tests).
    void waitForWrites();

    // ---- Undo ----
    // One step under `name` that brings the card list back to what it is
    // now; nothing without the window's undo stack.
    void registerUndo(const QString& name);
    // Puts a book back as one undo step's work: the Envelopes tab comes forward.
    void restore(const VodudAde::EnvelopeBook& book);

    // ---- Address edits ----
    std::optional<VodudAde::PostalAddress> address(const QUuid& id) const;
    // Replaces the listed address with the same id (no undo step); nothing
    // when none is listed or it is equal.
    void update(const VodudAde::PostalAddress& address);
    // "Add Address": a new typed address, shown and selected alone.
    void addAddress();
    // "Remove Address" / "Remove Addresses"; an empty set does nothing.
    void remove(const QSet<QUuid>& ids);
    // "Tidy Addresses"; an empty set tidies every address.
    void tidy(const QSet<QUuid>& ids);

    // ---- Imports ----
    void chooseImportFile() override;
    // Reads the file off the GUI thread, then merges its addresses.
    void importFile(const QString& path, const QString& name) override;
    void importSpreadsheetTab();
    // Asks for the contacts (once), then lists their groups for the picker.
    void importFromContacts() override;
    // The picker's choice: reads the group's addresses and merges them.
    void importGroup(const ContactsImport::Group& group);
    // What a source says beyond the counts: the words when it gave no
    // address (empty: the advice for tables), and what it left out.
    struct ImportNotes {
        QString noneFound;
        QString leftOut;
    };
    // The last step of every import: merges, then says what happened.
    // `cut`: the import left addresses out (the summary says so).
    void merge(const QList<VodudAde::PostalAddress>& imported, const QString& source, bool cut = false,
               const ImportNotes& notes = {});
    // True while a file or the contacts are being read (tests wait on it).
    bool reading() const { return m_reads > 0; }
    // The addresses one import takes: at most maxImported, fields cut to
    // maxFieldLength characters; `cut` tells whether addresses were left out.
    static QList<VodudAde::PostalAddress> capped(QList<VodudAde::PostalAddress> imported, bool* cut = nullptr);

    // ---- Output ----
    // The tab's Print (false) or Save as PDF (true).
    void request(bool pdf) override { request(pdf ? Action::pdf : Action::print); }
    void request(Action action);
    // One job over exactly these addresses, in this order.
    void perform(Action action, const QList<QUuid>& ids);
    // The save panel, then the PDF of these blocks (fronts, or back flaps).
    void savePDF(const QList<QStringList>& blocks, bool flaps, const QString& baseName);
    void printBackFlaps();
    void saveBackFlapsPDF();
    void printAlignmentSheet();
    // The current printer's feed and nudge, written at once.
    void setPrinterSetup(VodudAde::EnvelopeFeed feed, double offsetX, double offsetY);

    // The size the design prints on.
    VodudAde::EnvelopeSize envelopeSize() const;
    // The printed lines of one address, in capitals when the design says so.
    QStringList block(const VodudAde::PostalAddress& address) const;
    // The current printer's name (empty without one) and its setup.
    QString currentPrinterName() const;
    VodudAde::EnvelopePrinterSetup currentSetup() const;
    // The nudge for a page going to `destination`: the chosen printer's own
    // while the job goes to a print queue, else the job's.
    static std::pair<double, double> printOffset(const VodudAde::EnvelopePrinters& printers,
                                                 const VodudAde::ProtectedPrint::Destination& destination,
                                                 double offsetX, double offsetY);

signals:
    void changed(Tagsmith::EnvelopeModel::Property property);

private:
    // The search test of one address against a prepared query.
    static bool holdsQuery(const VodudAde::PostalAddress& address, const QString& query, bool asciiQuery);
    static bool isAscii(QStringView text);
    // One pass over the list: `take` gets each visible address in order
    // until it answers false.
    void eachVisible(const std::function<bool(const VodudAde::PostalAddress&)>& take) const;
    void notify(Property property);
    void saveFired();
    void queueWrite(const VodudAde::EnvelopeBook& book);
    void writeFinished(const QString& error, const QString& keptAs);
    void loadFiles();
    bool writePrinters();
    void startImport(const QString& path, const QString& name);
    void setImportingContacts(bool importing);
    std::optional<QString> chooseContactsSource();
    // Draws page `index` in envelope coordinates with the setup in force.
    using DrawEnvelopePage =
        std::function<void(qint64 index, VodudAde::Canvas& canvas, const VodudAde::EnvelopePrinterSetup& setup)>;
    // One job through the print road: pages of the current printer's feed,
    // each nudged for the printer the job goes to.
    void printPages(const QString& title, qint64 count, bool progress, DrawEnvelopePage draw,
                    std::function<void(bool)> completion);

    BenchModel* m_bench;
    QString m_supportFolder;
    Options m_options;
    QString m_bookPath;
    QString m_printersPath;

    VodudAde::EnvelopeBook m_book;
    VodudAde::EnvelopePrinters m_printers;
    QSet<QUuid> m_selection;
    qint64 m_year = 0;
    VodudAde::CardList::Filter m_filter = VodudAde::CardList::Filter::everyone;
    QString m_search;
    bool m_previewFlap = false;
    std::optional<QList<QUuid>> m_justPrinted;
    std::optional<QList<ContactsImport::Group>> m_groups;
    bool m_importingContacts = false;
    bool m_showReturnEditor = false;

    QTimer m_saveTimer;
    QThreadPool m_writer; // one thread: card-list writes run in order
    // An unreadable file found at start is moved aside before the first
    // write over it; the card list's move happens on the writer.
    std::shared_ptr<std::atomic_bool> m_bookToMoveAside = std::make_shared<std::atomic_bool>(false);
    // The card list as this copy read it or last saved it: its changes are
    // counted from here. Read and written on the writer only, after start.
    std::shared_ptr<VodudAde::EnvelopeBook> m_bookBase = std::make_shared<VodudAde::EnvelopeBook>();
    bool m_printersToMoveAside = false;
    // The printer setups as read or last saved: this copy's changes count from here.
    VodudAde::EnvelopePrinters m_printersBase;
    int m_reads = 0;
    int m_groupReads = 0;
};

} // namespace Tagsmith
