/*
 * Brings a label PDF from disk into the model. open reads and checks the file on a worker thread,
 * and its callback on the model's thread either posts the problem to the bench or passes the bytes
 * to load. load registers an undo step and then calls setDocument, the one place here that changes
 * the bytes and the name and announces it. m_openGeneration ties each callback to the open that
 * started it.
 */
#include "Tagsmith/Shipping/ShippingModel.h"

#include "Tagsmith/Editor/BenchModel.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>
#include <memory>
#include <poppler-qt6.h>

namespace Tagsmith {

ShippingModel::ShippingModel(BenchModel& bench, QString supportFolder)
    : m_bench(&bench), m_supportFolder(std::move(supportFolder))
{
}

namespace {

// Holds either the bytes with an empty title, or a title and detail with empty bytes.
struct Checked {
    QByteArray data;
    QString title;  // empty when the PDF can be used
    QString detail;
};

// Reads and checks a label PDF; runs off the GUI thread.
Checked readPDF(const QString& path, qint64 maxBytes)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    QByteArray data;
    // The size is tested before reading, so a file over the limit is never pulled into memory.
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxBytes)
        data = file.readAll();
    if (!file.isOpen() || file.size() > maxBytes || file.error() != QFileDevice::NoError)
        return {{}, QStringLiteral("“") + name + QStringLiteral("” couldn’t be opened"),
                QStringLiteral("Check that the file is still there and try again.")};
    // A document poppler can open, unlocked, with at least one page.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(data);
    if (!document || document->isLocked() || document->numPages() < 1)
        return {{}, QStringLiteral("“") + name + QStringLiteral("” couldn’t be read"),
                QStringLiteral("It doesn’t look like a PDF that can be read. Download the label again and open "
                               "the new file.")};
    // Only the bytes leave the worker thread; the poppler document served the check and is
    // destroyed here.
    return {data, {}, {}};
}

} // namespace

void ShippingModel::open(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Of two overlapping opens numbered 1 and 2, the callback of 1 finds m_openGeneration at 2 and
    // drops its result, whichever finishes first.
    const quint64 generation = ++m_openGeneration;
    setOpening(true);
    auto* watcher = new QFutureWatcher<Checked>(this);
    connect(watcher, &QFutureWatcher<Checked>::finished, this, [this, watcher, generation, name] {
        watcher->deleteLater();
        if (generation != m_openGeneration || watcher->future().resultCount() == 0)
            return; // a newer open replaces this one
        setOpening(false);
        const Checked checked = watcher->future().result();
        if (!checked.title.isEmpty())
            m_bench->post(checked.title, checked.detail);
        else
            load(checked.data, name);
    });
    // The future is set after finished is connected, so a quick read can't end unnoticed. The
    // lambda copies the path and uses no member of the model.
    watcher->setFuture(QtConcurrent::run([path] { return readPDF(path, maxPDFBytes); }));
}

void ShippingModel::setOpening(bool opening)
{
    if (m_opening == opening)
        return;
    m_opening = opening;
    emit openingChanged();
}

void ShippingModel::load(const QByteArray& pdf, const QString& fileName)
{
    const QByteArray oldPDF = m_pdf;
    const QString oldName = m_fileName;
    // The undo step can outlive the model; its closures then do nothing.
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

// Bytes and name both count, so the same PDF under another name is a change. Undoing the first
// open brings back empty bytes, and hasPDF is false again.
void ShippingModel::setDocument(const QByteArray& pdf, const QString& fileName)
{
    if (pdf == m_pdf && fileName == m_fileName)
        return;
    m_pdf = pdf;
    m_fileName = fileName;
    emit documentChanged();
    m_bench->featureChanged(BenchModel::Property::shipping);
}

} // namespace Tagsmith
