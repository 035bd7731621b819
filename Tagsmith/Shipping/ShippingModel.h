#pragma once
// The PDF to 4×6 tab's model. So far it opens and checks a label PDF off
// the GUI thread, keeps it as the open document (an undoable step) and
// brings its tab forward; finding, converting and printing the labels, and
// the folder watch, are not built yet.
#include "Tagsmith/Editor/FeatureModels.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace Tagsmith {

class BenchModel;

class ShippingModel : public QObject, public ShippingFeature {
    Q_OBJECT
public:
    // Files above this size are refused before they are read.
    static constexpr qint64 maxPDFBytes = qint64(256) << 20;

    ShippingModel(BenchModel& bench, QString supportFolder);

    BenchModel& bench() const { return *m_bench; }
    const QString& supportFolder() const { return m_supportFolder; }

    bool hasPDF() const override { return !m_pdf.isEmpty(); }
    QString fileName() const override { return m_fileName; }
    const QByteArray& pdf() const { return m_pdf; }

    // Reads and checks the file off the GUI thread; of overlapping opens
    // only the newest loads.
    void open(const QString& path) override;
    bool opening() const { return m_opening; }
    // Replaces the open PDF as one undo step "Open Shipping Label" and shows
    // the PDF to 4×6 tab.
    void load(const QByteArray& pdf, const QString& fileName);
    // Not built yet: there is no folder watch and no conversion.
    void setWatching(bool) override {}
    void start(bool) override {}

signals:
    void documentChanged();
    void openingChanged();

private:
    void setDocument(const QByteArray& pdf, const QString& fileName);
    void setOpening(bool opening);

    BenchModel* m_bench;
    QString m_supportFolder;
    QByteArray m_pdf;
    QString m_fileName;
    quint64 m_openGeneration = 0;
    bool m_opening = false;
};

} // namespace Tagsmith
