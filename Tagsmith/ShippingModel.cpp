/*
 * Brings a label PDF in by three stages: open() reads and checks the file, load() registers the
 * undo step, and setDocument() swaps the bytes and the name and signals. Undo and redo call
 * setDocument() with bytes already in memory, so neither reads the disk nor repeats the checks.
 */
#include "ShippingModel.h"

#include "BenchModel.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <memory>
#include <poppler-qt6.h>

namespace Tagsmith {

ShippingModel::ShippingModel(BenchModel& bench, QString supportFolder)
    : m_bench(&bench), m_supportFolder(std::move(supportFolder))
{
}

void ShippingModel::open(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    QByteArray data;
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxPDFBytes)
        data = file.readAll();
    // The file is still open here, so one test covers a failed open, a size over the limit and a
    // read that broke off. Exactly 268435456 bytes still passes.
    if (!file.isOpen() || file.size() > maxPDFBytes || file.error() != QFileDevice::NoError) {
        m_bench->post(QStringLiteral("“") + name + QStringLiteral("” couldn’t be opened"),
                      QStringLiteral("Check that the file is still there and try again."));
        return;
    }
    // A document poppler can open, unlocked, with at least one page.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document || document->isLocked() || document->numPages() < 1) {
        m_bench->post(QStringLiteral("“") + name + QStringLiteral("” couldn’t be read"),
                      QStringLiteral("It doesn’t look like a PDF that can be read. Download the label again and "
                                     "open the new file."));
        return;
    }
    load(data, name);
}

void ShippingModel::load(const QByteArray& pdf, const QString& fileName)
{
    const QByteArray oldPDF = m_pdf;
    const QString oldName = m_fileName;
    // The bench holds these closures and may outlive this model; the guarded pointer then turns
    // null and the step does nothing.
    QPointer<ShippingModel> self(this);
    m_bench->registerStep(
        QStringLiteral("Open Shipping Label"),
        [self, oldPDF, oldName] {
            if (self)
                self->setDocument(oldPDF, oldName);
        },
        [self, pdf, fileName] {
            if (self) {
                self->setDocument(pdf, fileName);
                self->bench().setTab(BenchModel::Tab::shipping);
            }
        });
    setDocument(pdf, fileName);
    m_bench->setTab(BenchModel::Tab::shipping);
}

void ShippingModel::setDocument(const QByteArray& pdf, const QString& fileName)
{
    // Both must match: the same bytes under another name still signal.
    if (pdf == m_pdf && fileName == m_fileName)
        return;
    m_pdf = pdf;
    m_fileName = fileName;
    emit documentChanged();
}

} // namespace Tagsmith
