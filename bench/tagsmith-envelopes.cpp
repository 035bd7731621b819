// tagsmith-envelopes: envelopes as a command, for checking the drawing and
// the PDF with outside tools and for measuring.
//
//   tagsmith-envelopes (--book card-list.json | --data FILE.csv|FILE.xlsx)
//                      [--size ID] [--flaps] [--feed wide|turnedLeft|turnedRight]
//                      [--nudge DX,DY] --pdf OUT.pdf
//
// --book prints a card-list document's addresses with its design and return
// address; --data reads the addresses of a table with the default design
// and no return address. Without --feed the PDF is the export (pages laid
// wide at the envelope's size); with it, the printer's pages at the feed's
// paper size with the nudge in points. Prints one line: envelopes, pages
// and seconds.
#include "TableFile.h"

#include "Addresses/AddressImport.h"
#include "Addresses/AddressTidy.h"
#include "Core/Allocator.h"
#include "Core/Files.h"
#include "Envelopes/EnvelopeBook.h"
#include "Envelopes/EnvelopeExport.h"
#include "Envelopes/EnvelopeRenderer.h"
#include "Output/PdfPages.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>
#include <charconv>
#include <cmath>
#include <deque>
#include <future>
#include <vector>

using namespace VodudAde;

namespace {

int fail(const QString& message)
{
    QTextStream(stderr) << "tagsmith-envelopes: " << message << Qt::endl;
    return 1;
}

std::optional<double> number(QStringView text)
{
    const QByteArray bytes = text.toLatin1();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    if (error != std::errc() || end != bytes.constData() + bytes.size() || bytes.isEmpty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Each envelope's address lines, packed into one text: every line follows
// one unit holding its length (a line is far shorter than 65,536 units), so
// that a million envelopes cost little beside the file they came from.
class Pages {
public:
    void append(const QStringList& lines)
    {
        QString packed;
        qsizetype size = lines.size();
        for (const QString& line : lines)
            size += line.size();
        packed.reserve(size);
        for (const QString& line : lines) {
            packed.append(QChar(char16_t(std::min<qsizetype>(line.size(), 0xFFFF))));
            packed.append(QStringView(line).first(std::min<qsizetype>(line.size(), 0xFFFF)));
        }
        m_packed.append(std::move(packed));
    }
    QStringList at(std::int64_t index) const
    {
        const QString& packed = m_packed[qsizetype(index)];
        QStringList lines;
        for (qsizetype i = 0; i < packed.size();) {
            const qsizetype length = packed[i].unicode();
            lines.append(packed.mid(i + 1, length));
            i += 1 + length;
        }
        return lines;
    }
    qsizetype size() const { return m_packed.size(); }
    void clear() { m_packed.clear(); }
    void reserve(qsizetype size) { m_packed.reserve(size); }

private:
    QList<QString> m_packed;
};

struct Envelopes {
    Pages pages;
    QStringList returnLines;
    EnvelopeDesign design;
};

std::expected<Envelopes, QString> fromBook(const QString& path)
{
    const auto read = EnvelopeBook::read(path);
    switch (read.state) {
    case StoredState::missing: return std::unexpected(QStringLiteral("There is no card list at “%1”.").arg(path));
    case StoredState::unreadable:
        return std::unexpected(QStringLiteral("The card list “%1” couldn’t be read: %2").arg(path, read.reason));
    case StoredState::read: break;
    }
    Envelopes envelopes{{}, read.value.returnLines(), read.value.design};
    envelopes.pages.reserve(read.value.addresses.size());
    for (const PostalAddress& address : read.value.addresses)
        envelopes.pages.append(AddressTidy::lines(address, envelopes.design.capitals));
    return envelopes;
}

// The addresses are turned into envelopes as the rows are read: neither the
// table nor the addresses are ever held whole. Tidying an address takes
// longer than reading its row, so batches of them are tidied on other
// threads, a few at a time, and their envelopes kept in the rows' order.
std::expected<Envelopes, QString> fromData(const QString& path)
{
    Envelopes envelopes;
    AddressImport::Rows rows(QFileInfo(path).fileName());
    std::optional<bool> addresses; // whether the headers name an address list, once they are read
    constexpr size_t batchSize = 4096;
    const size_t inFlight = size_t(std::max(2, QThread::idealThreadCount() - 1));
    std::vector<PostalAddress> batch;
    std::deque<std::future<std::vector<QStringList>>> tidying;
    const auto collect = [&] {
        for (const QStringList& lines : tidying.front().get())
            envelopes.pages.append(lines);
        tidying.pop_front();
    };
    const auto send = [&] {
        if (batch.empty())
            return;
        tidying.push_back(std::async(std::launch::async, [taken = std::move(batch), capitals = envelopes.design.capitals] {
            std::vector<QStringList> lines;
            lines.reserve(taken.size());
            for (const PostalAddress& address : taken)
                lines.push_back(AddressTidy::lines(address, capitals));
            return lines;
        }));
        batch = {};
        batch.reserve(batchSize);
        while (tidying.size() > inFlight)
            collect();
    };
    const CSV::RecordStream stream{[&] {
                                       for (auto& pending : tidying)
                                           pending.wait();
                                       tidying.clear();
                                       batch.clear();
                                       rows.restart();
                                       envelopes.pages.clear();
                                       addresses.reset();
                                   },
                                   [&](const QStringList& record) {
                                       if (rows.headers() && !addresses)
                                           addresses = AddressImport::looksLikeAddresses(*rows.headers());
                                       if (addresses && !*addresses)
                                           return;
                                       if (auto address = rows.take(record)) {
                                           batch.push_back(std::move(*address));
                                           if (batch.size() == batchSize)
                                               send();
                                       }
                                   }};
    XLSX::LeftOut leftOut;
    const auto read = TableFile::stream(path, stream, leftOut);
    send();
    while (!tidying.empty())
        collect();
    if (!read)
        return std::unexpected(read.error());
    if (!rows.headers() || !AddressImport::looksLikeAddresses(*rows.headers()))
        return std::unexpected(QStringLiteral(
            "“%1” doesn’t look like an address list: it needs a street column and a city, ZIP or city-line column.")
                                   .arg(QFileInfo(path).fileName()));
    // Told as tagsmith-export tells it: the rows a sheet held past the table's.
    if (const auto note = leftOut.message(QLocale::system()))
        QTextStream(stderr) << "tagsmith-envelopes: " << *note << Qt::endl;
    return envelopes;
}

} // namespace

int main(int argc, char** argv)
{
    VodudAde::Allocator::tuneForPageStreams();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tagsmith-envelopes"));

    QElapsedTimer clock;
    clock.start();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws envelopes into a PDF."));
    parser.addHelpOption();
    const QCommandLineOption bookOption("book", "A card-list document (card-list.json).", "file");
    const QCommandLineOption dataOption("data", "A CSV or XLSX address list.", "file");
    const QCommandLineOption sizeOption("size", "Envelope size id, such as A7, 10 or DL.", "id");
    const QCommandLineOption flapsOption("flaps", "Back flaps instead of fronts.");
    const QCommandLineOption feedOption("feed", "Printer pages for this feed: wide, turnedLeft or turnedRight.",
                                        "feed");
    const QCommandLineOption nudgeOption("nudge", "The printer's nudge in points, right and down.", "dx,dy");
    const QCommandLineOption pdfOption("pdf", "Write the PDF here.", "file");
    parser.addOptions({bookOption, dataOption, sizeOption, flapsOption, feedOption, nudgeOption, pdfOption});
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText());
    if (parser.isSet("help")) {
        QTextStream(stdout) << parser.helpText();
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Unexpected argument “%1”.").arg(parser.positionalArguments().first()));
    if (parser.isSet(bookOption) == parser.isSet(dataOption))
        return fail(QStringLiteral("Give exactly one of --book and --data."));
    if (!parser.isSet(pdfOption))
        return fail(QStringLiteral("Give the PDF to write (--pdf)."));
    if (parser.isSet(nudgeOption) && !parser.isSet(feedOption))
        return fail(QStringLiteral("A nudge needs a feed (--feed): the export is never nudged."));
    if (const auto allowed = Files::writableOutput(parser.value(pdfOption),
                                                   {parser.value(parser.isSet(bookOption) ? bookOption : dataOption)});
        !allowed)
        return fail(allowed.error());

    auto envelopes = parser.isSet(bookOption) ? fromBook(parser.value(bookOption)) : fromData(parser.value(dataOption));
    if (!envelopes)
        return fail(envelopes.error());
    EnvelopeDesign& design = envelopes->design;
    if (parser.isSet(sizeOption)) {
        const QString id = parser.value(sizeOption);
        const bool known = id == EnvelopeSize::customID
                        || std::ranges::any_of(EnvelopeSize::all(), [&](const EnvelopeSize& s) { return s.id == id; });
        if (!known)
            return fail(QStringLiteral("There is no envelope size “%1”.").arg(id));
        design.sizeID = id;
    }
    std::optional<EnvelopePrinterSetup> setup;
    if (parser.isSet(feedOption)) {
        const auto feed = fromRawValue<EnvelopeFeed>(parser.value(feedOption));
        if (!feed)
            return fail(QStringLiteral("--feed is wide, turnedLeft or turnedRight."));
        setup = EnvelopePrinterSetup{*feed, 0, 0};
        if (parser.isSet(nudgeOption)) {
            const QStringList parts = parser.value(nudgeOption).split(u',');
            const auto dx = parts.size() == 2 ? number(parts[0]) : std::nullopt;
            const auto dy = parts.size() == 2 ? number(parts[1]) : std::nullopt;
            if (!dx || !dy)
                return fail(QStringLiteral("--nudge needs two numbers of points, such as 2,-1.5."));
            setup->nudge(*dx, *dy);
        }
    }

    const Pages& pages = envelopes->pages;
    if (pages.size() == 0)
        return fail(QStringLiteral("There are no addresses to print."));

    const bool flaps = parser.isSet(flapsOption);
    const QStringList& returnLines = envelopes->returnLines;
    QSaveFile out(parser.value(pdfOption));
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("“%1” couldn’t be written: %2").arg(out.fileName(), out.errorString()));
    QString failure;
    if (!setup) {
        if (auto written = EnvelopeExport::write(
                out, pages.size(), [&](std::int64_t index) { return pages.at(index); }, returnLines, design, flaps);
            !written)
            failure = written.error();
    } else {
        const QSizeF size = design.envelope().qSize();
        // As the export: the lines taken in turn here, drawn by several writers.
        const auto written = PdfPages::write(
            out, EnvelopeGeometry::paper(size, setup->feed), pages.size(),
            [&](std::int64_t index) -> std::function<void(Canvas&)> {
                return [&, lines = flaps ? QStringList() : pages.at(index)](Canvas& canvas) {
                    EnvelopeRenderer::drawPage(size, *setup, canvas, [&](Canvas& c) {
                        if (flaps)
                            EnvelopeRenderer::drawFlap(returnLines, design, size, c);
                        else
                            EnvelopeRenderer::drawFront(lines, returnLines, design, size, c);
                    });
                };
            },
            PdfPages::writersFor(pages.size(), PdfPages::Drawing::byWriters), {}, PdfPages::Info::creatorOnly);
        if (!written)
            failure = written.error().message;
    }
    if (!failure.isEmpty()) {
        out.cancelWriting();
        return fail(QStringLiteral("The PDF couldn’t be made: %1").arg(failure));
    }
    if (const auto committed = Files::commit(out); !committed)
        return fail(QStringLiteral("“%1” couldn’t be written: %2").arg(out.fileName(), committed.error()));

    QTextStream(stdout) << "envelopes " << pages.size() << " pages " << pages.size() << " seconds "
                        << QString::number(clock.nsecsElapsed() / 1e9, 'f', 3) << Qt::endl;
    return 0;
}
