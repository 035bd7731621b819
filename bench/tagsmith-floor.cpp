// tagsmith-floor: the floor for label export, what Qt itself needs to put
// the same content into files with no logic at all. A PDF: per label a
// 45-bar barcode as filled rectangles and two short lines of text, 30
// labels a page on US Letter, drawn with a bare QPainter on a QPdfWriter.
// PNG pictures: per label a 2.25 × 1.25 in grey QImage with the same bars
// and the code, title and condition at the "FNSKU Label"'s sizes, drawn and
// written with QImageWriter on every core (tasks of the global thread pool,
// whose threads the raster engine fills on directly), with the allocator
// settings the application runs with. No layout, fitting,
// encoding or checks; the bar widths come straight from the code's
// characters. bench/export_floor_bench.cpp runs it beside tagsmith-export
// on the same data.
//
//   tagsmith-floor --data FILE.csv (--pdf OUT.pdf | --png-dir DIR [--dpi N])
//
// The CSV's first column is the code, its second the title; the header row
// is skipped. Prints one line: labels, pages and seconds.
#include "Core/Allocator.h"
#include "Core/Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>
#include <QThreadPool>
#include <atomic>

namespace {

// The bars of a code as rectangles from `x`, `height` tall, at `y`.
QList<QRectF> bars(const QString& text, double x, double y, double module, double height)
{
    const QByteArray code = text.toLatin1();
    QList<QRectF> result;
    for (int b = 0; b < 45; ++b) {
        const int c = code.isEmpty() ? b : code[b % code.size()] + b;
        const double width = module * (1 + c % 3);
        result.append(QRectF(x, y, width, height));
        x += width + module * (1 + (c / 3) % 2);
    }
    return result;
}

void writePictures(const QList<QPair<QString, QString>>& rows, const QString& folder, int dpi)
{
    QDir().mkpath(folder);
    const double scale = dpi / 72.0;
    const QSize pixels(qRound(162 * scale), qRound(90 * scale));
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        QFont small(QStringLiteral("DejaVu Sans")), title(QStringLiteral("DejaVu Sans")),
            condition(QStringLiteral("DejaVu Sans"));
        small.setPointSizeF(6.3);
        title.setPointSizeF(9.7);
        condition.setPointSizeF(11.2);
        condition.setBold(true);
        for (qsizetype i = next++; i < rows.size(); i = next++) {
            QImage picture(pixels, QImage::Format_Grayscale8);
            picture.fill(Qt::white);
            // Font sizes in points are points of the scaled painter.
            picture.setDotsPerMeterX(qRound(72 / 0.0254));
            picture.setDotsPerMeterY(qRound(72 / 0.0254));
            QPainter painter(&picture);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            painter.scale(scale, scale);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            const QList<QRectF> code = bars(rows[i].first, 30, 5, 0.71, 34.7);
            painter.drawRects(code.constData(), int(code.size()));
            painter.setPen(Qt::black);
            painter.setFont(small);
            painter.drawText(QPointF(57, 47), rows[i].first);
            painter.setFont(title);
            painter.drawText(QRectF(5, 49, 152, 24), Qt::TextWordWrap, rows[i].second);
            painter.setFont(condition);
            painter.drawText(QPointF(5, 82), QStringLiteral("New"));
            painter.end();
            picture.setDotsPerMeterX(qRound(dpi / 0.0254));
            picture.setDotsPerMeterY(qRound(dpi / 0.0254));
            QImageWriter(QDir(folder).filePath(QStringLiteral("floor %1.png").arg(i + 1)), "png").write(picture);
        }
    };
    QThreadPool& pool = *QThreadPool::globalInstance();
    for (int t = 0; t < pool.maxThreadCount(); ++t)
        pool.start(work);
    pool.waitForDone();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QElapsedTimer clock;
    clock.start();
    const QStringList args = QCoreApplication::arguments();
    const qsizetype data = args.indexOf(QStringLiteral("--data"));
    const qsizetype pdf = args.indexOf(QStringLiteral("--pdf"));
    const qsizetype png = args.indexOf(QStringLiteral("--png-dir"));
    const qsizetype dpi = args.indexOf(QStringLiteral("--dpi"));
    const qsizetype out = pdf >= 0 ? pdf : png;
    if (data < 0 || out < 0 || data + 1 >= args.size() || out + 1 >= args.size() || dpi + 1 >= args.size()) {
        QTextStream(stderr) << "usage: tagsmith-floor --data FILE.csv (--pdf OUT.pdf | --png-dir DIR [--dpi N])"
                            << Qt::endl;
        return 1;
    }
    QFile in;
    if (const auto opened = VodudAde::Files::open(in, args[data + 1]); !opened) {
        QTextStream(stderr) << "tagsmith-floor: " << opened.error().message << Qt::endl;
        return 1;
    }
    QList<QPair<QString, QString>> rows;
    in.readLine();
    while (!in.atEnd()) {
        const QList<QByteArray> cells = in.readLine().trimmed().split(',');
        if (cells.size() >= 2)
            rows.append({QString::fromUtf8(cells[0]), QString::fromUtf8(cells[1])});
    }

    if (pdf < 0) {
        VodudAde::Allocator::tuneForPageStreams();
        writePictures(rows, args[png + 1], dpi >= 0 ? args[dpi + 1].toInt() : 203);
        QTextStream(stdout) << "labels " << rows.size() << " pages " << rows.size() << " seconds "
                            << QString::number(clock.nsecsElapsed() / 1e9, 'f', 3) << Qt::endl;
        return 0;
    }

    QPdfWriter writer(args[pdf + 1]);
    writer.setCreator(QStringLiteral("Tagsmith"));
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPointSizeF(6.3);
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPointSizeF(7.9);
    // 5160: 3 × 10 labels of 189 × 72 points.
    constexpr double left = 13.5, top = 36, pitchX = 198, pitchY = 72;
    qsizetype pages = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int slot = int(i % 30);
        if (slot == 0) {
            if (i > 0)
                writer.newPage();
            ++pages;
        }
        const double x = left + (slot % 3) * pitchX, y = top + (slot / 3) * pitchY;
        const QList<QRectF> code = bars(rows[i].first, x + 16, y + 4, 1.08, 28);
        painter.drawRects(code.constData(), int(code.size()));
        painter.setPen(Qt::black);
        painter.setFont(small);
        painter.drawText(QPointF(x + 70, y + 40), rows[i].first);
        painter.setFont(title);
        painter.drawText(QPointF(x + 8, y + 52), rows[i].second);
        painter.setPen(Qt::NoPen);
    }
    painter.end();
    QTextStream(stdout) << "labels " << rows.size() << " pages " << pages << " seconds "
                        << QString::number(clock.nsecsElapsed() / 1e9, 'f', 3) << Qt::endl;
    return 0;
}
