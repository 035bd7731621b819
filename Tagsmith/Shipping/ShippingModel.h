#pragma once
// The PDF to 4×6 tab's model: the open label PDF, the labels found on it and
// which one is selected, the converter's settings (kept in the settings as
// "shippingOptions"), each label's barcode check, the remembered crops
// ("layouts.json") and the watched downloads folder with its offer.
//
// Scans and checks run off the GUI thread on their own copies of the bytes
// and come back here; a scan's labels are applied only while its number is
// still the newest, a check only while its label's crop, turn, the bytes,
// the label size and the sharpness are still what was checked.
#include "Shipping/ConversionCheck.h"
#include "Shipping/CropMemory.h"
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingSource.h"
#include "Tagsmith/Editor/FeatureModels.h"
#include "Tagsmith/Shipping/FolderWatch.h"

#include "Model/LabelTemplate.h"
#include "Output/ShippingItem.h"
#include "Output/ShippingOptions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <atomic>
#include <memory>
#include <optional>

namespace Tagsmith {

class BenchModel;

class ShippingModel : public QObject, public ShippingFeature {
    Q_OBJECT
public:
    // Files above this size are refused before they are read.
    static constexpr qint64 maxPDFBytes = qint64(256) << 20;
    static constexpr const char* optionsKey = "shippingOptions";

    ShippingModel(BenchModel& bench, QString supportFolder);
    ~ShippingModel() override;

    BenchModel& bench() const { return *m_bench; }
    const QString& supportFolder() const { return m_supportFolder; }

    // ---- State ----
    bool hasPDF() const override { return !m_pdf.isEmpty(); }
    QString fileName() const override { return m_fileName; }
    const QByteArray& pdf() const { return m_pdf; }
    QUuid documentID() const { return m_documentID; }
    const QList<VodudAde::ShippingItem>& items() const { return m_items; }
    int pageCount() const { return m_pageCount; }
    const QList<QSizeF>& pageSizes() const { return m_pageSizes; }
    int selected() const { return m_selected; }
    void setSelected(int index);
    std::optional<VodudAde::ShippingItem> selectedItem() const;
    // The recorded size of a page, or US Letter for a page not recorded (or
    // recorded with a side that is 0 or not finite).
    QSizeF pageSize(int page) const;
    bool scanning() const { return m_scanning; }
    bool opening() const { return m_opening; }
    const QHash<int, VodudAde::ConversionCheck>& checks() const { return m_checks; }
    const VodudAde::CropMemory& memory() const { return m_memory; }
    std::shared_ptr<VodudAde::ShippingSource> document() const { return m_document; }

    // ---- Settings ----
    const VodudAde::ShippingOptions& options() const { return m_options; }
    // Stores the options; a new preset rescans, a new label size or
    // sharpness rechecks every label.
    void setOptions(const VodudAde::ShippingOptions& options);
    // Built-in, then saved templates of the sticker kind.
    QList<VodudAde::LabelTemplate> stickerTemplates() const;
    std::optional<VodudAde::LabelTemplate> stickerTemplate() const;

    // ---- Opening and scanning ----
    // Reads and checks the file off the GUI thread; of overlapping opens
    // only the newest loads.
    void open(const QString& path) override;
    // Makes the bytes the open document as one undo step "Open Shipping
    // Label"; with labels given (a job printed before) they are used as they
    // are, else the PDF is scanned.
    void load(const QByteArray& pdf, const QString& fileName,
              const std::optional<QList<VodudAde::ShippingItem>>& items = std::nullopt);
    void rescan();

    // ---- Editing ----
    // Turns the selected label a quarter: −1 left, +1 right.
    void turn(int steps);
    void adjustCrop(int index, const QRectF& crop);
    void resetCrop();
    void chooseLayout(VodudAde::ShippingPreset preset);

    // ---- Checks ----
    // Checks the labels with these ids, or all; runs one label at a time.
    void checkBarcodes(const std::optional<QList<int>>& ids = std::nullopt);

    // ---- The watched folder ----
    FolderWatch& watch() { return m_watch; }
    const std::optional<QString>& watchedFolder() const { return m_watchedFolder; }
    const std::optional<QString>& offer() const { return m_offer; }
    void setOffer(const std::optional<QString>& path);
    void setWatching(bool on) override;
    // Stores the folder and starts watching it.
    void watchFolder(const QString& folder);

    // Not built yet: printing and saving the converted labels.
    void start(bool) override {}

signals:
    void documentChanged();
    void itemsChanged();
    void selectedChanged();
    void scanningChanged();
    void openingChanged();
    void optionsChanged();
    void checksChanged();
    void offerChanged();
    void watchedFolderChanged();

private:
    struct Snapshot {
        QByteArray pdf;
        QString fileName;
        QList<VodudAde::ShippingItem> items;
        int pageCount = 0;
        QList<QSizeF> pageSizes;
        int selected = 0;
        VodudAde::ShippingPreset preset = VodudAde::ShippingPreset::automatic;
        VodudAde::CropMemory memory;
    };
    Snapshot snapshot() const;
    void registerUndo(const QString& name);
    void restore(const Snapshot& state);
    void setDocument(const QByteArray& pdf, const QString& fileName);
    void setItems(const QList<VodudAde::ShippingItem>& items);
    void setScanning(bool scanning);
    void setOpening(bool opening);
    void storeOptions();
    void applyScan(const std::optional<VodudAde::ShippingDetector::ShippingScan>& scan, quint64 number);
    void reportRedactions();
    void rememberCrop(int index);
    quint64 newScanNumber();
    void saveMemory();
    void runChecks();

    BenchModel* m_bench;
    QString m_supportFolder;
    QString m_memoryPath;

    QByteArray m_pdf;
    QUuid m_documentID = QUuid::createUuid();
    QString m_fileName;
    std::shared_ptr<VodudAde::ShippingSource> m_document;
    QList<VodudAde::ShippingItem> m_items;
    int m_pageCount = 0;
    QList<QSizeF> m_pageSizes;
    int m_selected = 0;
    bool m_scanning = false;
    bool m_opening = false;
    VodudAde::ShippingOptions m_options;
    QHash<int, VodudAde::ConversionCheck> m_checks;
    VodudAde::CropMemory m_memory;
    std::optional<QString> m_offer;
    std::optional<QString> m_watchedFolder;

    quint64 m_scanVersion = 0;
    // Read by running scans between pages: a newer number stops them.
    std::shared_ptr<std::atomic<quint64>> m_latestScan = std::make_shared<std::atomic<quint64>>(0);
    quint64 m_openGeneration = 0;
    // Check runs wait in line: one label at a time, in the order asked.
    struct CheckRequest {
        QByteArray pdf;
        VodudAde::ShippingItem item;
        QSizeF size;
        int dpi = 203;
    };
    QList<CheckRequest> m_checkQueue;
    bool m_checking = false;
    FolderWatch m_watch;
};

} // namespace Tagsmith
