#pragma once
// The Envelopes tab's model. So far it holds the back reference and the
// support folder and answers a print request on its empty card list;
// the card list itself, its import and envelope printing are not built yet.
#include "Tagsmith/Editor/FeatureModels.h"

#include <QObject>
#include <QString>

namespace Tagsmith {

class BenchModel;

class EnvelopeModel : public QObject, public EnvelopeFeature {
    Q_OBJECT
public:
    EnvelopeModel(BenchModel& bench, QString supportFolder);

    BenchModel& bench() const { return *m_bench; }
    const QString& supportFolder() const { return m_supportFolder; }

    // The card list holds no address yet, so every request says so.
    void request(bool pdf) override;

private:
    BenchModel* m_bench;
    QString m_supportFolder;
};

} // namespace Tagsmith
