#pragma once
// Helpers for the printing tests: labels to print, a print environment
// without windows, reading back what was printed, and the local CUPS queues
// that scripts/cups-test-env sets up.
#include "Tagsmith/Models/Printing.h"

#include "Batch/Batch.h"
#include "Model/BuiltIns.h"
#include "Output/SheetLayout.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPrinterInfo>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimeZone>
#include <QUuid>
#include <memory>
#include <optional>
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8 1
#endif
#include <ZXing/ReadBarcode.h>
#include <poppler-qt6.h>

namespace PrintTest {

inline const QString officeQueue = QStringLiteral("TagsmithPDF");
inline const QString labelQueue = QStringLiteral("Tagsmith_Zebra_ZD420");
// A queue set to refuse jobs, and the reason it was given.
inline const QString closedQueue = QStringLiteral("TagsmithClosed");
inline const QString closedReason = QStringLiteral("Paper jam in tray 2");

// A queue paused but taking jobs, and the reason it was given.
inline const QString pausedQueue = QStringLiteral("TagsmithPaused");
inline const QString pausedReason = QStringLiteral("Out of labels: load a new roll");
// A queue refusing jobs with a reason that holds markup, a line break, a
// bell and a right-to-left override; and that reason as it is shown: on one
// line, the override taken out and the bell made visible.
inline const QString hostileQueue = QStringLiteral("TagsmithHostile");
inline const QString hostileReasonShown =
    QString::fromUtf8("Jam <a href=\"http://example.invalid/x\">here</a>␇ see <img src=\"file:///dev/zero\">");
// A queue a test deletes while it prints to it.
inline const QString doomedQueue = QStringLiteral("TagsmithDoomed");

// What a job sent to the closed queue is told: the title of the message,
// then its detail.
inline QString refusedTitle(const QString& job)
{
    return QString::fromUtf8("“") + job + QString::fromUtf8("” couldn’t be printed");
}
inline QString refusedDetail()
{
    return QString::fromUtf8("“") + closedQueue + QString::fromUtf8("” isn’t accepting jobs: ") + closedReason
        + QStringLiteral(". Print again once it accepts jobs, or choose another printer.");
}

inline QList<VodudAde::ResolvedLabel> labels(const VodudAde::LabelTemplate& tmpl, int copies)
{
    VodudAde::BatchInput input;
    input.template_ = tmpl;
    input.copies = copies;
    input.date = QDateTime(QDate(2026, 3, 14), QTime(12, 0), QTimeZone::utc());
    input.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    input.timeZone = QTimeZone::utc();
    return VodudAde::Batch::expand(input);
}

inline VodudAde::LabelTemplate builtIn(const QString& name)
{
    auto tmpl = VodudAde::BuiltIns::named(name);
    Q_ASSERT(tmpl);
    return *tmpl;
}

// The value of a label's first barcode line.
inline QString barcodeValue(const VodudAde::ResolvedLabel& label, const VodudAde::LabelTemplate& tmpl)
{
    for (const auto& field : tmpl.fields)
        if (field.kind == VodudAde::FieldKind::barcode)
            return label.value(field.id);
    return {};
}

// Why the CUPS tests cannot run here; none when the queues are there.
inline std::optional<QString> cupsUnavailable(const QStringList& queues = {officeQueue, labelQueue})
{
    for (const QString& queue : queues)
        if (QPrinterInfo::printerInfo(queue).isNull())
            return QStringLiteral("no CUPS server with the queue %1 is running (scripts/cups-test-env start)")
                .arg(queue);
    return std::nullopt;
}

// Waits for the monitor's reading of the print server under way, which
// starting (and refresh()) wait for a moment only: a busy machine may take
// longer.
inline bool readingDone(const Tagsmith::PrinterMonitor& monitor)
{
    return QTest::qWaitFor([&] { return !monitor.reading(); }, 10000);
}

// The system's queues as its print server answers them: a server busy with
// other tests' jobs may not answer within the patience the list is asked
// with; it is asked again.
inline Tagsmith::PrinterQueues answeredQueues()
{
    QElapsedTimer clock;
    clock.start();
    Tagsmith::PrinterQueues queues = Tagsmith::PrinterQueues::fromSystem();
    while (!queues.answered && clock.elapsed() < 30000)
        queues = Tagsmith::PrinterQueues::fromSystem();
    return queues;
}

// Waits for a reading of the print server that it answered: a server busy
// with other tests' jobs may not answer within the monitor's patience, which
// the monitor rightly takes for a server not answering; it is read again.
inline bool answeredReading(Tagsmith::PrinterMonitor& monitor)
{
    QElapsedTimer clock;
    clock.start();
    while (readingDone(monitor) && !monitor.serverAnswers() && clock.elapsed() < 30000)
        monitor.refreshSoon();
    return readingDone(monitor) && monitor.serverAnswers();
}

// Where cups-pdf writes the files of a queue.
inline QString outputFolder(const QString& queue)
{
    return qEnvironmentVariable("TAGSMITH_CUPS_OUT", QStringLiteral("/tmp/tagsmith-cups")) + u'/' + queue;
}

// A job title no other test run uses; cups-pdf names its file after it.
inline QString uniqueTitle(const QString& stem)
{
    return stem + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

inline std::unique_ptr<Poppler::Document> openPDF(const QString& path)
{
    // The rasteriser's complaints about Qt's Type 3 glyphs are noise here.
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    Q_UNUSED(quiet);
    auto document = Poppler::Document::load(path);
    if (document && document->isLocked())
        return nullptr;
    return document;
}

// Waits for the PDF cups-pdf makes of the job titled `title`.
inline std::optional<QString> waitForPrintedPDF(const QString& queue, const QString& title, int timeoutMs = 60000)
{
    QElapsedTimer timer;
    timer.start();
    qint64 lastSize = -1;
    while (timer.elapsed() < timeoutMs) {
        const auto files = QDir(outputFolder(queue)).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files);
        for (const QFileInfo& file : files) {
            if (!file.fileName().contains(title))
                continue;
            // Finished when its size holds and it opens.
            if (file.size() > 0 && file.size() == lastSize && openPDF(file.filePath()))
                return file.filePath();
            lastSize = file.size();
        }
        QThread::msleep(200);
    }
    return std::nullopt;
}

// The PDFs in a queue's folder now.
inline QSet<QString> printedFiles(const QString& queue)
{
    QSet<QString> files;
    for (const QFileInfo& file : QDir(outputFolder(queue)).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
        files.insert(file.filePath());
    return files;
}

// The next PDF of the job titled `title` that is not among `before` (a job
// printed again has the title of the first), running the event loop while
// it waits.
inline std::unique_ptr<Poppler::Document> nextPrinted(const QString& queue, const QString& title,
                                                      const QSet<QString>& before)
{
    QElapsedTimer timer;
    timer.start();
    QHash<QString, qint64> sizes;
    while (timer.elapsed() < 60000) {
        for (const QString& path : printedFiles(queue)) {
            if (before.contains(path) || !QFileInfo(path).fileName().contains(title))
                continue;
            // Finished when its size holds and it opens.
            const qint64 size = QFileInfo(path).size();
            if (size > 0 && sizes.value(path, -1) == size)
                if (auto document = openPDF(path))
                    return document;
            sizes[path] = size;
        }
        QTest::qWait(200);
    }
    return nullptr;
}

inline QImage render(const Poppler::Document& document, int page, double dpi)
{
    std::unique_ptr<Poppler::Page> p(document.page(page));
    if (!p)
        return {};
    return p->renderToImage(dpi, dpi).convertToFormat(QImage::Format_RGB32);
}

inline QSizeF pageSize(const Poppler::Document& document, int page)
{
    std::unique_ptr<Poppler::Page> p(document.page(page));
    return p ? p->pageSizeF() : QSizeF();
}

// The bounding box of everything not white, in pixels; empty when blank.
inline QRect inkBox(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qRed(line[x]) < 200 || qGreen(line[x]) < 200 || qBlue(line[x]) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Pixels whose channels differ by more than a little: coloured ink.
inline int colouredPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            if (std::max({r, g, b}) - std::min({r, g, b}) > 24)
                ++count;
        }
    }
    return count;
}

// The part of a rendered sheet page that holds one label position.
inline QImage cellImage(const QImage& page, const VodudAde::SheetLayout& layout, int position, double dpi)
{
    const auto cell = layout.cell(position);
    if (!cell)
        return {};
    const double scale = dpi / 72.0;
    const double pageHeight = VodudAde::PaperInfo::size(layout.paper).height();
    return page.copy(QRectF(cell->x() * scale, (pageHeight - cell->y() - cell->height()) * scale,
                            cell->width() * scale, cell->height() * scale)
                         .toAlignedRect());
}

// The one symbol of a label or label position, read with zxing-cpp. (Reading
// all symbols of such pictures trips an assertion in zxing-cpp 1.4's result
// comparison, so one symbol is read.)
inline std::optional<QString> decodeOne(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

// A print environment whose dialog step is answered in code.
struct Environment {
    Tagsmith::PrintEnvironment environment;
    QList<std::pair<QString, QString>> reports;
    std::function<bool(Tagsmith::PrintChoice&)> choose = [](Tagsmith::PrintChoice&) { return true; };
    QList<QString> printersAsked; // the printer preselected when the dialog opened

    explicit Environment(Tagsmith::PrinterMonitor* monitor = nullptr)
    {
        environment.monitor = monitor;
        environment.report = [this](const QString& title, const QString& detail) { reports.append({title, detail}); };
        environment.window = [] { return nullptr; };
        environment.ask = [this](Tagsmith::PrintChoice& choice, const Tagsmith::PrintPanelOptions&, QWidget*,
                                 std::function<void(bool)> answer) {
            printersAsked.append(choice.outputFileName.isEmpty() ? choice.printer : QString());
            answer(choose(choice));
        };
    }
};

} // namespace PrintTest
