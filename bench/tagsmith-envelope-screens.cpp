// tagsmith-envelope-screens: the real main window on a fresh support
// folder, walked through the Envelopes tab's states and photographed, for
// looking at the views.
//
//   tagsmith-envelope-screens --out DIR [--contacts VCF] [--addresses FILE]
//                             [--printer NAME] [--size WxH]
//
// Writes, in this order: 01-empty.png (the empty state); with VCF (a vCard
// file or folder, kept as the contacts) 02-groups.png (the group picker
// listing its groups) and 03-reading-empty.png (the reading overlay over the
// empty state while the picked group is read); then imports FILE into the
// card list (else types one address) and writes 04-list.png (an address that
// needs a look selected), with VCF 05-reading-list.png (the overlay over the
// list while everyone is read), 06-holly.png and 07-flap.png (A7 with holly,
// front and back flap), 08-custom.png (the custom size row), 09-printer.png
// (the printer box after a nudge) and 10-return.png (the return-address
// sheet). With NAME, three envelopes are printed to that queue through the
// Print button and the print dialog (11-print-dialog.png), and
// 12-offer.png shows the mark-as-sent offer that follows; without it the
// offer is asked for by hand. 13-edit-menu.png shows the Edit menu with
// its Delete for the three selected. Under X the whole screen is photographed, so
// sheets show above the window. Bad input ends with exit code 1 and a
// sentence saying why.
#include "ScreenShots.h"

#include "Tagsmith/Envelopes/EnvelopePrinterForm.h"
#include "Tagsmith/Envelopes/EnvelopeSidePanel.h"
#include "Tagsmith/Envelopes/EnvelopesView.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/ContactsImport.h"
#include "Tagsmith/Models/EnvelopeModel.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <cstdio>

using namespace Tagsmith;
using namespace VodudAde;

namespace {

[[noreturn]] void fail(const QString& why)
{
    ScreenShots::fail("tagsmith-envelope-screens", why);
}

using ScreenShots::settle;
using ScreenShots::waitFor;

// Photographs the whole screen under X (sheets and messages show above
// the window there), else the widget alone. `wait` false draws the widget
// alone at once, for a state that lasts only until events are processed.
void save(QWidget* widget, const QString& folder, const QString& name, bool wait = true)
{
    if (wait)
        settle(250);
    if (!widget)
        fail(QStringLiteral("There is nothing to photograph for %1.").arg(name));
    QPixmap picture;
    if (!wait) {
        // Laid out and drawn straight into the picture, nothing else run.
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        picture = widget->grab();
    } else if (QGuiApplication::platformName() == QStringLiteral("xcb") && QGuiApplication::primaryScreen()) {
        picture = QGuiApplication::primaryScreen()->grabWindow(0);
    } else {
        picture = widget->grab();
    }
    if (!picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))))
        fail(QStringLiteral("The picture %1 couldn’t be written.").arg(name));
}

void readAndDismiss(BenchModel& model, EnvelopeModel& envelopes)
{
    if (!waitFor([&] { return !envelopes.reading(); }, 20000))
        fail(QStringLiteral("Reading took longer than 20 seconds."));
    settle(100);
    if (model.message())
        model.setMessage(std::nullopt);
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
    const QCommandLineOption contactsOption("contacts", "A vCard file or folder to read contacts from.", "VCF");
    const QCommandLineOption addressesOption("addresses", "A CSV or Excel file of addresses to import.", "FILE");
    const QCommandLineOption printerOption("printer", "A print queue to add and choose.", "NAME");
    const QCommandLineOption sizeOption("size", "The window's size in points.", "WxH", "1300x860");
    parser.addOptions({outOption, contactsOption, addressesOption, printerOption, sizeOption});
    parser.process(app);
    if (!parser.isSet(outOption))
        fail(QStringLiteral("Say where the pictures go with --out DIR."));
    const QString out = parser.value(outOption);
    if (!QDir().mkpath(out))
        fail(QStringLiteral("The folder “%1” couldn’t be made.").arg(out));
    const QSize size = ScreenShots::windowSize("tagsmith-envelope-screens", parser.value(sizeOption));

    const QString printer = parser.value(printerOption);
    ScreenShots::Session session("tagsmith-envelope-screens", printer);
    BenchModel& model = session.model();
    auto* envelopes = dynamic_cast<EnvelopeModel*>(&model.envelopes());
    if (!envelopes)
        fail(QStringLiteral("This build has no envelope model."));

    MainWindow* window = session.show(size);
    model.setTab(BenchModel::Tab::envelopes);
    auto* view = qobject_cast<EnvelopesView*>(window->content()->tabView(BenchModel::Tab::envelopes));
    if (!view)
        fail(QStringLiteral("The Envelopes tab has no view in this build."));
    save(window, out, QStringLiteral("01-empty"));
    int pictures = 1;

    const QString contacts = parser.value(contactsOption);
    if (!contacts.isEmpty()) {
        ContactsImport::setSource(model.settings(), contacts);
        envelopes->importFromContacts();
        readAndDismiss(model, *envelopes);
        if (!view->groupPicker())
            fail(QStringLiteral("No groups were read from “%1”.").arg(contacts));
        save(view->groupPicker(), out, QStringLiteral("02-groups"));
        // Return imports the preselected group; the overlay lasts until the
        // read's answer is taken from the event loop.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(view->groupPicker()->list(), &press);
        if (!envelopes->importingContacts())
            fail(QStringLiteral("Return in the group picker read nothing."));
        save(window, out, QStringLiteral("03-reading-empty"), false);
        readAndDismiss(model, *envelopes);
        pictures += 2;
    }

    if (parser.isSet(addressesOption)) {
        const QString path = parser.value(addressesOption);
        envelopes->importFile(path, QFileInfo(path).fileName());
        readAndDismiss(model, *envelopes);
    } else if (envelopes->book().addresses.isEmpty()) {
        envelopes->addAddress();
    }
    if (envelopes->book().addresses.isEmpty())
        fail(QStringLiteral("No address was imported."));
    // An address that needs a look, selected.
    const QList<PostalAddress> listed = envelopes->book().addresses;
    QUuid needsLook = listed.first().id;
    for (const PostalAddress& a : listed)
        if (a.city.isEmpty() || a.zip.size() < 5)
            needsLook = a.id;
    envelopes->setSelection({needsLook});
    save(window, out, QStringLiteral("04-list"));
    ++pictures;

    if (!contacts.isEmpty()) {
        envelopes->importGroup(ContactsImport::everyone());
        save(window, out, QStringLiteral("05-reading-list"), false);
        readAndDismiss(model, *envelopes);
        ++pictures;
    }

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
    save(window, out, QStringLiteral("06-holly"));
    envelopes->setPreviewFlap(true);
    save(window, out, QStringLiteral("07-flap"));
    envelopes->setPreviewFlap(false);

    const EnvelopeDesign chosen = design;
    design.sizeID = EnvelopeSize::customID;
    design.customSize = LabelSize{504, 360, LengthUnit::inches};
    envelopes->setDesign(design);
    save(window, out, QStringLiteral("08-custom"));
    envelopes->setDesign(chosen);

    EnvelopeSidePanel* panel = view->sidePanel();
    panel->printerForm()->rightButton()->click();
    panel->printerForm()->upButton()->click();
    panel->verticalScrollBar()->setValue(panel->verticalScrollBar()->maximum());
    save(window, out, QStringLiteral("09-printer"));
    panel->verticalScrollBar()->setValue(0);

    envelopes->setShowReturnEditor(true);
    save(view->returnEditor(), out, QStringLiteral("10-return"));
    envelopes->setShowReturnEditor(false);
    pictures += 5;

    QSet<QUuid> three;
    for (qsizetype i = 0; i < std::min<qsizetype>(3, listed.size()); ++i)
        three.insert(listed[i].id);
    envelopes->setSelection(three);
    if (!printer.isEmpty()) {
        // The Print button, the print dialog's Print, the queue, then the offer.
        settle(100);
        panel->printButton()->click();
        QPrintDialog* dialog = nullptr;
        waitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QPrintDialog*>(widget); d && d->isVisible())
                        dialog = d;
                return dialog != nullptr;
            },
            10000);
        if (!dialog)
            fail(QStringLiteral("The print dialog didn’t open."));
        save(dialog, out, QStringLiteral("11-print-dialog"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (!ok)
            fail(QStringLiteral("The print dialog has no Print button."));
        ok->click();
        if (!waitFor([&] { return envelopes->justPrinted().has_value(); }, 60000))
            fail(QStringLiteral("The envelopes weren’t printed to “%1”.").arg(printer));
        ++pictures;
    } else {
        envelopes->setJustPrinted(QList<QUuid>(three.begin(), three.end()));
    }
    save(view->markOffer(), out, QStringLiteral("12-offer"));
    ++pictures;
    envelopes->setJustPrinted(std::nullopt);

    for (QAction* item : window->menuBar()->actions())
        if (item->menu() && item->text() == QStringLiteral("&Edit")) {
            window->menuBar()->setActiveAction(item);
            save(item->menu(), out, QStringLiteral("13-edit-menu"));
            item->menu()->hide();
            ++pictures;
        }

    envelopes->flushPendingSave();
    std::printf("%d pictures written to %s\n", pictures, qPrintable(out));
    return 0;
}
