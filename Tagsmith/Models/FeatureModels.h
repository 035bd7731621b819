#pragma once
// What the editor model asks of the two feature models it owns: the
// PDF to 4×6 converter and the envelope card list. The editor model holds
// them only through these interfaces.
#include "Output/ShippingJobData.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

namespace Tagsmith {

class ShippingFeature {
public:
    virtual ~ShippingFeature() = default;

    // True while a PDF is open in the converter.
    virtual bool hasPDF() const = 0;
    // The open PDF's file name; empty when none is open.
    virtual QString fileName() const = 0;
    // The name of the label size the converter fits labels to ("4 × 6 in").
    virtual QString labelSizeName() const = 0;
    // Reads a label PDF, checks it and loads it as one undoable step,
    // bringing the PDF to 4×6 tab forward. Failures become the editor
    // model's message.
    virtual void open(const QString& path) = 0;
    // Asks for one label PDF and opens it.
    virtual void chooseFile() = 0;
    // True while a label of the open PDF is selected.
    virtual bool hasSelectedLabel() const = 0;
    // Turns the selected label a quarter: −1 left, +1 right (one undo step).
    virtual void turn(int steps) = 0;
    // Starts or stops watching the saved folder for new label PDFs.
    virtual void setWatching(bool on) = 0;
    // The Print (false) or Save as PDF (true) request of the PDF to 4×6 tab.
    virtual void start(bool save) = 0;
    // A printed job from the history, from its stored PDF copy: opened with
    // its labels as printed, or printed again (labels first … last, 1-based,
    // or all).
    virtual void openJob(const QByteArray& pdf, const VodudAde::ShippingJobData& job) = 0;
    virtual void printAgain(const QByteArray& pdf, const VodudAde::ShippingJobData& job,
                            const std::optional<std::pair<qint64, qint64>>& range) = 0;
};

class EnvelopeFeature {
public:
    virtual ~EnvelopeFeature() = default;

    // The title of the envelope size the card list's design prints on
    // ("A7 (7.25 × 5.25 in)").
    virtual QString sizeTitle() const = 0;
    // The Print (false) or Save as PDF (true) request of the Envelopes tab.
    virtual void request(bool pdf) = 0;
    // A file dropped on the Envelopes tab (not a PDF): its addresses are
    // read and merged into the card list.
    virtual void importFile(const QString& path, const QString& name) = 0;
    // "Import Addresses for Envelopes…": the open panel, then importFile.
    virtual void chooseImportFile() = 0;
    // "Import a Contacts Group for Envelopes…": the contacts' groups to pick from.
    virtual void importFromContacts() = 0;
    // Writes a pending card-list save now (quitting, closing the window).
    virtual void flushPendingSave() = 0;
};

} // namespace Tagsmith
