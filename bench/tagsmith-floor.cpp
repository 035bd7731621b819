// tagsmith-floor: the floor for label export, what Qt itself needs to put
// the same page content into a PDF with no logic at all: per label a
// 45-bar barcode as filled rectangles and two short lines of text, 30
// labels a page on US Letter, drawn with a bare QPainter on a QPdfWriter.
// No layout, fitting, encoding or checks; the bar widths come straight from
// the code's characters. bench/export_floor_bench.cpp runs it beside
// tagsmith-export on the same data.
//
//   tagsmith-floor --data FILE.csv --pdf OUT.pdf
//
// The CSV's first column is the code, its second the title; the header row
// is skipped. Prints one line: labels, pages and seconds.
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>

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
    if (data < 0 || pdf < 0 || data + 1 >= args.size() || pdf + 1 >= args.size()) {
        QTextStream(stderr) << "usage: tagsmith-floor --data FILE.csv --pdf OUT.pdf" << Qt::endl;
        return 1;
    }
    QFile in(args[data + 1]);
    if (!in.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "tagsmith-floor: the data can’t be read" << Qt::endl;
        return 1;
    }
    QList<QPair<QString, QString>> rows;
    in.readLine();
    while (!in.atEnd()) {
        const QList<QByteArray> cells = in.readLine().trimmed().split(',');
        if (cells.size() >= 2)
            rows.append({QString::fromUtf8(cells[0]), QString::fromUtf8(cells[1])});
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
        const QByteArray code = rows[i].first.toLatin1();
        QList<QRectF> bars;
        double bx = x + 16;
        for (int b = 0; b < 45; ++b) {
            const int c = code.isEmpty() ? b : code[b % code.size()] + b;
            const double width = 1.08 * (1 + c % 3);
            bars.append(QRectF(bx, y + 4, width, 28));
            bx += width + 1.08 * (1 + (c / 3) % 2);
        }
        painter.drawRects(bars.constData(), int(bars.size()));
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
