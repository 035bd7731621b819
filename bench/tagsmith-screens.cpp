// tagsmith-screens: the real main window with every view installed, on a
// fresh support folder, photographed tab by tab, for looking at the views
// and for checking what they show with other tools.
//
//   tagsmith-screens --out DIR [--template NAME|FILE.json] [--data FILE]
//                    [--row N] [--size WxH] [--dpr F] [--printer NAME]
//                    [--select LINE] [--type LINE=TEXT] [--tab NAME]
//                    [--colour LINE=text|bar|band:#RRGGBB]
//                    [--paste FILE] [--open history|fnsku-paste]
//                    [--open printer-setup [--measure L,T,W,H]] [--dark]
//                    [--pdf FILE [--press-print]]
//
// The template and data are applied as the user would (choosing a
// template, importing a file), the labels are rebuilt, and every tab (or
// the one --tab names) is written as DIR/<tab>.png (the window) and
// DIR/<tab>.json: its visible texts in reading order and, for the Design
// tab, the canvas's zoom and the frame of each line by name. --printer adds
// a print queue of that name and chooses it; --select selects a line by
// name; --type selects a line and types the text over its value. --colour
// selects a line and gives its words, its bars or its band that colour
// through the line editor's own colour row (a click on the swatch of that
// colour, else on the well), switching the band on first; it may be given
// more than once. --paste
// opens the FNSKU paste sheet, types FILE's text into it and presses Make
// Labels. --open photographs that sheet as DIR/<name>.png and .json (the
// FNSKU sheet with --paste's text typed, before Make Labels is pressed).
// --measure types the four lengths measured on the test page, in inches,
// into the Printer Setup sheet before it is photographed. --dark shows
// everything in a dark palette.
// --pdf opens a label PDF on the PDF to 4×6 tab and waits for its scan and
// checks. --press-print then presses its Print button and photographs the
// question that barcodes lost in converting raise, as DIR/lost-barcode.png
// (only for a PDF whose check loses one, so no print dialog opens).
// Bad input ends with exit code 1 and a sentence saying why.
#include "CommandTemplate.h"
#include "ScreenShots.h"

#include "Tagsmith/Design/ColorControls.h"
#include "Tagsmith/Design/DesignView.h"
#include "Tagsmith/Design/FieldEditor.h"
#include "Tagsmith/Design/InspectorView.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/ShippingModel.h"
#include "Tagsmith/Printing/PrinterSetupView.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Spreadsheet/FNSKUPasteView.h"

#include "Core/Files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace Tagsmith;
using namespace VodudAde;

namespace {

[[noreturn]] void fail(const QString& why)
{
    ScreenShots::fail("tagsmith-screens", why);
}

using ScreenShots::settle;
using ScreenShots::waitFor;

// The text a widget shows, or none.
std::optional<QString> shownText(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty())
        return label->text();
    if (auto* check = qobject_cast<QCheckBox*>(widget))
        return check->text() + (check->isChecked() ? QStringLiteral(" [on]") : QStringLiteral(" [off]"));
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty())
        return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return QStringLiteral("[") + edit->text() + QStringLiteral("]");
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return QStringLiteral("[") + edit->toPlainText() + QStringLiteral("]");
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return QStringLiteral("<") + combo->currentText() + QStringLiteral(">");
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        return QStringLiteral("(") + spin->text() + QStringLiteral(")");
    if (auto* group = qobject_cast<QGroupBox*>(widget); group && !group->title().isEmpty())
        return QStringLiteral("# ") + group->title();
    return std::nullopt;
}

// The visible texts of the window, top to bottom, then left to right.
QJsonArray visibleTexts(QWidget* window)
{
    struct Item {
        QPoint at;
        QString text;
    };
    QList<Item> items;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || qobject_cast<QSpinBox*>(widget->parentWidget())
            || qobject_cast<QComboBox*>(widget->parentWidget()))
            continue;
        const QRect visible = widget->visibleRegion().boundingRect();
        if (visible.isEmpty())
            continue;
        if (const auto text = shownText(widget))
            items.append({widget->mapTo(window, QPoint(0, 0)), *text});
    }
    std::ranges::stable_sort(items, [](const Item& a, const Item& b) {
        // Texts less than 6 pixels apart in height count as one line.
        if (std::abs(a.at.y() - b.at.y()) >= 6)
            return a.at.y() < b.at.y();
        return a.at.x() < b.at.x();
    });
    QJsonArray texts;
    for (const Item& item : items)
        texts.append(item.text);
    return texts;
}

QJsonObject canvasFacts(const Design::LabelCanvas& canvas, const LabelTemplate& tmpl)
{
    QJsonObject frames;
    for (const auto& frame : canvas.frames()) {
        const LabelField* field = tmpl.field(frame.id);
        const QRectF r = frame.rect;
        frames.insert(field ? field->name : frame.id.toString(),
                      QJsonArray{qRound(r.x() * 10) / 10.0, qRound(r.y() * 10) / 10.0, qRound(r.width() * 10) / 10.0,
                                 qRound(r.height() * 10) / 10.0});
    }
    return {{"zoom", qRound(canvas.zoom() * 1000) / 1000.0}, {"width", canvas.width()}, {"height", canvas.height()},
            {"frames", frames}};
}

// Writes a window's picture and visible texts as DIR/<name>.png and .json.
void photograph(QWidget* window, const QString& out, const QString& name, QJsonObject facts)
{
    const QImage picture = window->grab().toImage();
    if (!picture.save(QDir(out).filePath(name + ".png")))
        fail(QStringLiteral("The picture of %1 couldn’t be written.").arg(name));
    facts.insert("texts", visibleTexts(window));
    const auto written =
        Files::writeAtomically(QDir(out).filePath(name + ".json"), QJsonDocument(facts).toJson(QJsonDocument::Indented));
    if (!written)
        fail(written.error());
}

// The sheets --open can photograph, by name.
std::optional<MainWindow::Sheet> sheetNamed(const QString& name)
{
    if (name == u"history")
        return MainWindow::Sheet::history;
    if (name == u"fnsku-paste")
        return MainWindow::Sheet::fnskuPaste;
    if (name == u"printer-setup")
        return MainWindow::Sheet::printerSetup;
    return std::nullopt;
}

// Opens a sheet through the model, as the menu commands do, and waits for it.
QDialog* openSheet(BenchModel& model, MainWindow& window, MainWindow::Sheet sheet)
{
    if (sheet == MainWindow::Sheet::history)
        model.setShowHistory(true);
    else if (sheet == MainWindow::Sheet::printerSetup)
        model.setShowPrinterSetup(true);
    else
        model.setShowFNSKUPaste(true);
    QDialog* dialog = nullptr;
    if (!waitFor([&] { return (dialog = window.sheet(sheet)) && dialog->isVisible(); }, 5000))
        fail(QStringLiteral("The sheet didn’t open within 5 seconds."));
    settle(300);
    return dialog;
}

// Types four lengths in inches (the design's unit shows them) into the
// Printer Setup sheet, as the user would, one field after the other.
void typeMeasurements(PrinterSetupView& sheet, const QList<double>& inches, LengthUnit unit)
{
    using Length = PrinterSetupView::Length;
    const Length order[] = {Length::left, Length::top, Length::width, Length::height};
    for (int i = 0; i < 4; ++i) {
        QLineEdit* field = sheet.measure(order[i])->field();
        const double value = unit == LengthUnit::millimeters ? inches[i] * 25.4 : inches[i];
        const QString text = field->locale().toString(value, 'g', 10);
        field->setFocus();
        field->setText(text);
        emit field->textEdited(text);
        emit field->editingFinished();
    }
    settle(100);
}

// A dark palette for the whole application.
QPalette darkPalette()
{
    QPalette dark;
    const QColor window(0x2B, 0x2B, 0x2E), base(0x1E, 0x1E, 0x20), text(0xE8, 0xE8, 0xEA);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::PlaceholderText, QColor(0x8E, 0x8E, 0x93));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4E));
    dark.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
    dark.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x33));
    dark.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1A));
    dark.setColor(QPalette::Shadow, Qt::black);
    dark.setColor(QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(0x40, 0x9C, 0xFF));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, QColor(0x7A, 0x7A, 0x7E));
    return dark;
}

std::optional<QUuid> lineNamed(const BenchModel& model, const QString& name)
{
    for (const LabelField& field : model.template_().fields)
        if (field.name == name)
            return field.id;
    return std::nullopt;
}

// The selected line's editor on the Design tab.
Design::FieldEditor* lineEditor(MainWindow& window)
{
    auto* view = qobject_cast<Design::DesignView*>(window.content()->tabView(BenchModel::Tab::design));
    return view ? view->inspector()->fieldEditor() : nullptr;
}

// Gives the selected line's words, bars or band a colour as the user
// would: a click on the swatch of exactly that colour, else on the well
// with the colour chosen in its dialog.
void pickColour(MainWindow& window, const QString& line, const QString& part, const LabelColor& colour)
{
    Design::FieldEditor* editor = lineEditor(window);
    Design::FieldColorControls* controls = editor ? editor->colors() : nullptr;
    if (part == u"band" && controls && controls->band() && !controls->band()->isChecked()) {
        controls->band()->click();
        settle(50); // the editor is built again with the band's colours
        editor = lineEditor(window);
        controls = editor ? editor->colors() : nullptr;
    }
    Design::ColorRow* row = nullptr;
    if (controls)
        row = part == u"text" ? controls->textColor() : part == u"bar" ? controls->barColor() : controls->bandColor();
    if (!row)
        fail(QStringLiteral("The line “%1” has no %2 colour.").arg(line, part));
    for (Design::Swatch* swatch : row->swatches())
        if (swatch->color() == colour) {
            swatch->click();
            return;
        }
    const Design::ColorPick dialog = Design::colorPick();
    Design::colorPick() = [&colour](const QColor&, QWidget*) { return std::optional(colour.qColor()); };
    row->well()->click();
    Design::colorPick() = dialog;
}

} // namespace

int main(int argc, char** argv)
{
    // The scale must be set before the application starts.
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--dpr")
            qputenv("QT_SCALE_FACTOR", argv[i + 1]);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Tagsmith"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Photographs the main window's tabs."));
    parser.addHelpOption();
    const QCommandLineOption outOption("out", "Folder for the pictures and texts.", "DIR");
    const QCommandLineOption templateOption("template", "A built-in template's name or a template file.", "NAME");
    const QCommandLineOption dataOption("data", "A spreadsheet to import.", "FILE");
    const QCommandLineOption rowOption("row", "The data row shown (0 for the first).", "N");
    const QCommandLineOption sizeOption("size", "The window's size in points.", "WxH", "1240x780");
    const QCommandLineOption dprOption("dpr", "Device pixels per point.", "F");
    const QCommandLineOption printerOption("printer", "A print queue to add and choose.", "NAME");
    const QCommandLineOption selectOption("select", "Select the line of that name.", "LINE");
    const QCommandLineOption typeOption("type", "Select a line and type over its value.", "LINE=TEXT");
    const QCommandLineOption colourOption("colour", "Give a line's words, bars or band a colour through its editor.",
                                          "LINE=text|bar|band:#RRGGBB");
    const QCommandLineOption tabOption("tab", "Only this tab (design, data, preview, shipping, envelopes).", "NAME");
    const QCommandLineOption pasteOption("paste", "Type the file's text into the FNSKU sheet, press Make Labels.",
                                         "FILE");
    const QCommandLineOption openOption("open", "Photograph a sheet too (history, fnsku-paste, printer-setup).",
                                        "NAME");
    const QCommandLineOption measureOption("measure", "Type the test page's measurements (inches) into Printer Setup.",
                                           "L,T,W,H");
    const QCommandLineOption darkOption("dark", "Show everything in a dark palette.");
    parser.addOptions({outOption, templateOption, dataOption, rowOption, sizeOption, dprOption, printerOption,
                       selectOption, typeOption, colourOption, tabOption, pasteOption, openOption, measureOption, darkOption});
    const QCommandLineOption pdfOption("pdf", "A label PDF to open on the PDF to 4×6 tab.", "FILE");
    parser.addOption(pdfOption);
    const QCommandLineOption pressPrintOption("press-print", "Press Print on the PDF to 4×6 tab (a barcode lost).");
    parser.addOption(pressPrintOption);
    const QCommandLineOption pressTabOption("press-tab", "Press Tab N times from the tab strip before each tab's picture.",
                                            "N");
    parser.addOption(pressTabOption);
    parser.process(app);
    if (!parser.isSet(outOption))
        fail(QStringLiteral("Say where the pictures go with --out DIR."));
    const QString out = parser.value(outOption);
    if (!QDir().mkpath(out))
        fail(QStringLiteral("The folder “%1” couldn’t be made.").arg(out));

    const QSize size = ScreenShots::windowSize("tagsmith-screens", parser.value(sizeOption));

    QList<BenchModel::Tab> tabs = BenchModel::allTabs();
    if (parser.isSet(tabOption)) {
        const auto tab = BenchModel::tabFromRaw(parser.value(tabOption));
        if (!tab)
            fail(QStringLiteral("There is no tab named “%1”.").arg(parser.value(tabOption)));
        tabs = {*tab};
    }

    std::optional<MainWindow::Sheet> openedSheet;
    if (parser.isSet(openOption)) {
        openedSheet = sheetNamed(parser.value(openOption));
        if (!openedSheet)
            fail(QStringLiteral("There is no sheet named “%1” (history, fnsku-paste, printer-setup).")
                     .arg(parser.value(openOption)));
    }
    QList<double> measured;
    if (parser.isSet(measureOption)) {
        if (openedSheet != MainWindow::Sheet::printerSetup)
            fail(QStringLiteral("--measure goes with --open printer-setup."));
        for (const QString& part : parser.value(measureOption).split(u',')) {
            bool ok = false;
            const double value = part.trimmed().toDouble(&ok);
            if (!ok || !std::isfinite(value))
                break;
            measured.append(value);
        }
        if (measured.size() != 4 || parser.value(measureOption).split(u',').size() != 4)
            fail(QStringLiteral("--measure wants four numbers in inches: left,top,width,height."));
    }
    if (parser.isSet(darkOption)) {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(darkPalette());
    }
    std::optional<QString> pasted;
    if (parser.isSet(pasteOption)) {
        // A pasted list is a few hundred kilobytes at most; more is refused.
        const auto data = Files::read(parser.value(pasteOption), qint64(16) << 20);
        if (!data)
            fail(data.error().message);
        pasted = QString::fromUtf8(*data);
    }

    const QString printer = parser.value(printerOption);
    ScreenShots::Session session("tagsmith-screens", printer);
    BenchModel& model = session.model();
    // Dates print the same on every run.
    model.setPrintDate(QDateTime(QDate(2026, 3, 14), QTime(12, 0)));

    if (parser.isSet(templateOption)) {
        auto tmpl = loadTemplate(parser.value(templateOption));
        if (!tmpl)
            fail(tmpl.error());
        model.chooseTemplate(*tmpl);
    }
    if (parser.isSet(dataOption)) {
        auto file = BenchModel::readSpreadsheet(parser.value(dataOption));
        if (!file)
            fail(file.error());
        model.applyImport(*file);
    }
    if (parser.isSet(rowOption)) {
        bool ok = false;
        const int row = parser.value(rowOption).toInt(&ok);
        const int rows = model.table() ? int(model.table()->rows.size()) : 0;
        if (!ok || row < 0 || row >= std::max(rows, 1))
            fail(QStringLiteral("Row %1 is not a row of the data (0 to %2).").arg(parser.value(rowOption)).arg(std::max(rows, 1) - 1));
        model.setPreviewRow(row);
    }

    MainWindow* window = session.show(size);

    const auto select = [&](const QString& name) {
        const auto id = lineNamed(model, name);
        if (!id)
            fail(QStringLiteral("The design has no line named “%1”.").arg(name));
        model.setSelectedField(*id);
        return *id;
    };
    if (parser.isSet(selectOption))
        select(parser.value(selectOption));
    if (parser.isSet(typeOption)) {
        const QString spec = parser.value(typeOption);
        const qsizetype equals = spec.indexOf(u'=');
        if (equals < 0)
            fail(QStringLiteral("--type wants LINE=TEXT."));
        select(spec.left(equals));
        settle(50);
        Design::FieldEditor* editor = lineEditor(*window);
        QPlainTextEdit* edit = editor ? editor->valueField() : nullptr;
        if (!edit)
            fail(QStringLiteral("The line “%1” has no value field to type in.").arg(spec.left(equals)));
        edit->setFocus();
        edit->selectAll();
        edit->insertPlainText(spec.mid(equals + 1));
    }
    for (const QString& spec : parser.values(colourOption)) {
        // LINE=PART:#RRGGBB; the line's name may hold "=" or ":", the rest not.
        const qsizetype equals = spec.lastIndexOf(u'=');
        const QStringList rest = equals < 0 ? QStringList() : spec.mid(equals + 1).split(u':');
        const auto colour = rest.size() == 2 ? LabelColor::fromHex(rest[1]) : std::nullopt;
        if (!colour || !QStringList({"text", "bar", "band"}).contains(rest[0]))
            fail(QStringLiteral("--colour wants LINE=text|bar|band:#RRGGBB, not “%1”.").arg(spec));
        select(spec.left(equals));
        settle(50);
        pickColour(*window, spec.left(equals), rest[0], *colour);
        settle(50);
    }
    if (pasted) {
        auto* sheet = qobject_cast<FNSKUPasteView*>(openSheet(model, *window, MainWindow::Sheet::fnskuPaste));
        if (!sheet)
            fail(QStringLiteral("The FNSKU sheet isn’t part of this build."));
        sheet->editor()->setFocus();
        sheet->editor()->insertPlainText(*pasted);
        settle(100);
        if (openedSheet == MainWindow::Sheet::fnskuPaste) {
            photograph(sheet, out, QStringLiteral("fnsku-paste"), {{"sheet", "fnsku-paste"}});
            openedSheet.reset();
        }
        if (!sheet->makeButton()->isEnabled())
            fail(QStringLiteral("The pasted text holds no FNSKU, so Make Labels can’t be pressed."));
        sheet->makeButton()->click();
        settle(100);
    }
    if (!waitFor([&] { return !model.rebuildPending() && model.builtVersion() == model.version(); }, 20000))
        fail(QStringLiteral("The labels weren’t rebuilt within 20 seconds."));
    if (parser.isSet(pdfOption)) {
        auto& shipping = dynamic_cast<ShippingModel&>(model.shipping());
        shipping.open(parser.value(pdfOption));
        const auto done = [&] {
            return !shipping.opening() && !shipping.scanning() && shipping.checks().size() == shipping.items().size();
        };
        if (!waitFor(done, 60000))
            fail(QStringLiteral("The PDF wasn’t opened and checked within a minute."));
        if (model.message() && !shipping.hasPDF())
            fail(model.message()->title);
    }

    const int tabPresses = parser.value(pressTabOption).toInt();
    for (BenchModel::Tab tab : tabs) {
        model.setTab(tab);
        settle(300);
        if (tabPresses > 0) {
            window->activateWindow();
            if (!waitFor([&] { return window->isActiveWindow(); }, 5000))
                fail(QStringLiteral("The window didn’t become active, so keys can’t reach it."));
            window->tabPicker()->checkedButton()->setFocus(Qt::TabFocusReason);
            for (int press = 0; press < tabPresses; ++press) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                if (QWidget* focused = QApplication::focusWidget())
                    QApplication::sendEvent(focused, &key);
            }
            settle(100);
        }
        const QString name = BenchModel::rawValue(tab);
        QJsonObject facts{{"tab", name}};
        if (tab == BenchModel::Tab::design)
            if (auto* view = qobject_cast<Design::DesignView*>(window->content()->tabView(tab)))
                facts.insert("canvas", canvasFacts(*view->canvas(), model.template_()));
        photograph(window, out, name, facts);
    }
    if (parser.isSet(pressPrintOption)) {
        auto& shipping = dynamic_cast<ShippingModel&>(model.shipping());
        const auto& checks = shipping.checks();
        if (std::all_of(checks.cbegin(), checks.cend(), [](const ConversionCheck& check) { return check.isOK(); }))
            fail(QStringLiteral("Every barcode of the PDF reads: pressing Print would open the print dialog."));
        model.setTab(BenchModel::Tab::shipping);
        shipping.start(ShippingModel::Action::print);
        QMessageBox* question = nullptr;
        const auto asked = [&] {
            for (QWidget* each : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(each); box && box->isVisible())
                    question = box;
            return question != nullptr;
        };
        if (!waitFor(asked, 5000))
            fail(QStringLiteral("No question was asked within 5 seconds."));
        settle(300);
        photograph(question, out, QStringLiteral("lost-barcode"), {{"question", question->text()}});
    }
    if (openedSheet) {
        const QString name = parser.value(openOption);
        QDialog* sheet = openSheet(model, *window, *openedSheet);
        if (auto* setup = qobject_cast<PrinterSetupView*>(sheet); setup && !measured.isEmpty())
            typeMeasurements(*setup, measured, model.template_().size.unit);
        photograph(sheet, out, name, {{"sheet", name}});
    }
    model.flushPendingSave();
    std::printf("%d tabs written to %s\n", int(tabs.size()), qPrintable(out));
    return 0;
}
