// tagsmith-envelope-screens: the real main window on a fresh support
// folder, walked through the Envelopes tab's states and photographed, for
// looking at the views.
//
//   tagsmith-envelope-screens --out DIR [--addresses FILE] [--printer NAME]
//                             [--size WxH]
//
// Writes DIR/01-empty.png (the empty state), then imports FILE into the
// card list and writes 02-list.png (an address that needs a look
// selected), 03-holly.png and 04-flap.png (A7 with holly, front and back
// flap), 05-custom.png (the custom size row), 06-printer.png (the printer
// box after a nudge), 07-return.png and 08-groups.png (the two sheets) and
// 09-offer.png (the mark-as-sent offer). Bad input ends with exit code 1
// and a sentence saying why.
#include "Tagsmith/Editor/BenchModel.h"
#include "Tagsmith/Envelopes/EnvelopeModel.h"
#include "Tagsmith/Envelopes/EnvelopePrinterForm.h"
#include "Tagsmith/Envelopes/EnvelopeSidePanel.h"
#include "Tagsmith/Envelopes/EnvelopesView.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Tagsmith/Shell/TagsmithApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using namespace Tagsmith;
using namespace VodudAde;

namespace {

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "tagsmith-envelope-screens: %s\n", qPrintable(why));
    std::exit(1);
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void save(QWidget* widget, const QString& folder, const QString& name)
{
    settle(250);
    if (!widget)
        fail(QStringLiteral("There is nothing to photograph for %1.").arg(name));
    if (!widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))))
        fail(QStringLiteral("The picture %1 couldn’t be written.").arg(name));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tagsmith"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Photographs the Envelopes tab's states."));
    parser.addHelpOption();
    const QCommandLineOption outOption("out", "Folder for the pictures.", "DIR");
    const QCommandLineOption addressesOption("addresses", "A CSV or Excel file of addresses to import.", "FILE");
    const QCommandLineOption printerOption("printer", "A print queue to add and choose.", "NAME");
    const QCommandLineOption sizeOption("size", "The window's size in points.", "WxH", "1300x860");
    parser.addOptions({outOption, addressesOption, printerOption, sizeOption});
    parser.process(app);
    if (!parser.isSet(outOption))
        fail(QStringLiteral("Say where the pictures go with --out DIR."));
    const QString out = parser.value(outOption);
    if (!QDir().mkpath(out))
        fail(QStringLiteral("The folder “%1” couldn’t be made.").arg(out));
    const QStringList size = parser.value(sizeOption).split(u'x');
    bool wOk = false, hOk = false;
    const int width = size.size() == 2 ? size[0].toInt(&wOk) : 0;
    const int height = size.size() == 2 ? size[1].toInt(&hOk) : 0;
    if (!wOk || !hOk || width < 200 || height < 200 || width > 8000 || height > 8000)
        fail(QStringLiteral("The size “%1” is not WxH with sides of 200 to 8000 points.").arg(parser.value(sizeOption)));

    QTemporaryDir support, settingsDir;
    if (!support.isValid() || !settingsDir.isValid())
        fail(QStringLiteral("No temporary folder could be made."));
    BenchModel::Options options;
    options.supportFolder = support.path();
    options.settings = std::make_shared<QSettings>(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
    options.settings->setValue("welcomeSeen", true);
    const QString printer = parser.value(printerOption);
    options.printerSource = [printer] {
        PrinterQueues queues;
        if (!printer.isEmpty()) {
            queues.queues.append(PrinterQueues::Queue{printer, printer});
            queues.defaultQueue = printer;
        }
        return queues;
    };
    BenchModel model(options);
    auto* envelopes = dynamic_cast<EnvelopeModel*>(&model.envelopes());
    if (!envelopes)
        fail(QStringLiteral("This build has no envelope model."));

    TagsmithApp shell(model);
    shell.showWindow();
    MainWindow* window = shell.window();
    window->resize(width, height);
    if (!printer.isEmpty())
        model.printers().setChosen(printer);
    model.setTab(BenchModel::Tab::envelopes);
    auto* view = qobject_cast<EnvelopesView*>(window->content()->tabView(BenchModel::Tab::envelopes));
    if (!view)
        fail(QStringLiteral("The Envelopes tab has no view in this build."));
    save(window, out, QStringLiteral("01-empty"));

    if (parser.isSet(addressesOption)) {
        const QString path = parser.value(addressesOption);
        envelopes->importFile(path, QFileInfo(path).fileName());
        QElapsedTimer timer;
        timer.start();
        while (envelopes->reading() && timer.elapsed() < 20000)
            settle(50);
        if (model.message())
            model.setMessage(std::nullopt);
    } else {
        envelopes->addAddress();
    }
    if (envelopes->book().addresses.isEmpty())
        fail(QStringLiteral("No address was imported."));
    // An address that needs a look, selected.
    const auto& listed = envelopes->book().addresses;
    QUuid needsLook = listed.first().id;
    for (const PostalAddress& a : listed)
        if (a.city.isEmpty() || a.zip.size() < 5)
            needsLook = a.id;
    envelopes->setSelection({needsLook});
    save(window, out, QStringLiteral("02-list"));

    PostalAddress from = envelopes->book().returnAddress;
    from.name = QStringLiteral("Mia and Sam Park");
    from.street = QStringLiteral("4 Orchard Lane");
    from.city = QStringLiteral("Salem");
    from.state = QStringLiteral("OR");
    from.zip = QStringLiteral("97301");
    envelopes->setReturnAddress(from);
    EnvelopeDesign design = envelopes->design();
    design.sizeID = QStringLiteral("A7");
    design.motif = EnvelopeMotif::holly;
    design.boldName = true;
    design.returnPlacement = ReturnPlacement::backFlap;
    envelopes->setDesign(design);
    envelopes->setSelection({listed.first().id});
    save(window, out, QStringLiteral("03-holly"));
    envelopes->setPreviewFlap(true);
    save(window, out, QStringLiteral("04-flap"));
    envelopes->setPreviewFlap(false);

    design.sizeID = EnvelopeSize::customID;
    design.customSize = LabelSize{504, 360, LengthUnit::inches};
    envelopes->setDesign(design);
    save(window, out, QStringLiteral("05-custom"));

    EnvelopeSidePanel* panel = view->sidePanel();
    panel->printerForm()->rightButton()->click();
    panel->printerForm()->upButton()->click();
    panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
    save(window, out, QStringLiteral("06-printer"));
    panel->verticalScrollBar()->setValue(0);

    envelopes->setShowReturnEditor(true);
    save(view->returnEditor(), out, QStringLiteral("07-return"));
    envelopes->setShowReturnEditor(false);

    envelopes->setGroups(QList<ContactsImport::Group>{ContactsImport::everyone(), {QStringLiteral("Family"), QStringLiteral("Family")},
                                                      {QStringLiteral("Friends"), QStringLiteral("Friends")}});
    save(view->groupPicker(), out, QStringLiteral("08-groups"));
    envelopes->setGroups(std::nullopt);

    QList<QUuid> printed;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, listed.size()); ++i)
        printed << listed[i].id;
    envelopes->setJustPrinted(printed);
    save(view->markOffer(), out, QStringLiteral("09-offer"));
    envelopes->setJustPrinted(std::nullopt);

    envelopes->flushPendingSave();
    std::printf("9 pictures written to %s\n", qPrintable(out));
    return 0;
}
