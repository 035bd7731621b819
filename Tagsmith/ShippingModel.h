#pragma once
// The PDF to 4×6 tab's model. So far it opens and checks a label PDF,
// keeps it as the open document (an undoable step) and brings its tab
// forward; finding, converting and printing the labels, and the folder
// watch, are not built yet.
#include "FeatureModels.h"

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

    void open(const QString& path) override;
    // Replaces the open PDF as one undo step "Open Shipping Label" and shows
    // the PDF to 4×6 tab.
    void load(const QByteArray& pdf, const QString& fileName);
    // Not built yet: there is no folder watch and no conversion.
    void setWatching(bool) override {}
    void start(bool) override {}

signals:
    void documentChanged();

private:
    void setDocument(const QByteArray& pdf, const QString& fileName);

    BenchModel* m_bench;
    QString m_supportFolder;
    QByteArray m_pdf;
    QString m_fileName;
};

} // namespace Tagsmith
