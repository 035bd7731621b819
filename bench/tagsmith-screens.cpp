// tagsmith-screens: the real main window with every view installed, on a
// fresh support folder, photographed tab by tab, for looking at the views
// and for checking what they show with other tools.
//
//   tagsmith-screens --out DIR [--template NAME|FILE.json] [--data FILE]
//                    [--row N] [--size WxH] [--dpr F] [--printer NAME]
//                    [--select LINE] [--type LINE=TEXT] [--tab NAME]
//                    [--paste FILE] [--open history|fnsku-paste]
//
// The template and data are applied as the user would (choosing a
// template, importing a file), the labels are rebuilt, and every tab (or
// the one --tab names) is written as DIR/<tab>.png (the window) and
// DIR/<tab>.json: its visible texts in reading order and, for the Design
// tab, the canvas's zoom and the frame of each line by name. --printer adds
// a print queue of that name and chooses it; --select selects a line by
// name; --type selects a line and types the text over its value. --paste
// opens the FNSKU paste sheet, types FILE's text into it and presses Make
// Labels. --open photographs that sheet as DIR/<name>.png and .json (the
// FNSKU sheet with --paste's text typed, before Make Labels is pressed).
// Bad input ends with exit code 1 and a sentence saying why.
#include "CommandTemplate.h"

#include "Tagsmith/Design/DesignView.h"
#include "Tagsmith/Design/FieldEditor.h"
#include "Tagsmith/Design/InspectorView.h"
#include "Tagsmith/Editor/BenchModel.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/TagsmithApp.h"
#include "Tagsmith/Spreadsheet/FNSKUPasteView.h"

#include "Core/Files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

using namespace Tagsmith;
using namespace VodudAde;

namespace {

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "tagsmith-screens: %s\n", qPrintable(why));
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

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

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
    return std::nullopt;
}

// Opens a sheet through the model, as the menu commands do, and waits for it.
QDialog* openSheet(BenchModel& model, MainWindow& window, MainWindow::Sheet sheet)
{
    if (sheet == MainWindow::Sheet::history)
        model.setShowHistory(true);
    else
        model.setShowFNSKUPaste(true);
    QDialog* dialog = nullptr;
    if (!waitFor([&] { return (dialog = window.sheet(sheet)) && dialog->isVisible(); }, 5000))
        fail(QStringLiteral("The sheet didn’t open within 5 seconds."));
    settle(300);
    return dialog;
}

std::optional<QUuid> lineNamed(const BenchModel& model, const QString& name)
{
    for (const LabelField& field : model.template_().fields)
        if (field.name == name)
            return field.id;
    return std::nullopt;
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
    const QCommandLineOption tabOption("tab", "Only this tab (design, data, preview, shipping, envelopes).", "NAME");
    const QCommandLineOption pasteOption("paste", "Type the file's text into the FNSKU sheet, press Make Labels.",
                                         "FILE");
    const QCommandLineOption openOption("open", "Photograph a sheet too (history, fnsku-paste).", "NAME");
    parser.addOptions({outOption, templateOption, dataOption, rowOption, sizeOption, dprOption, printerOption,
                       selectOption, typeOption, tabOption, pasteOption, openOption});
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
            fail(QStringLiteral("There is no sheet named “%1” (history, fnsku-paste).").arg(parser.value(openOption)));
    }
    std::optional<QString> pasted;
    if (parser.isSet(pasteOption)) {
        // A pasted list is a few hundred kilobytes at most; more is refused.
        const auto data = Files::read(parser.value(pasteOption), qint64(16) << 20);
        if (!data)
            fail(QStringLiteral("The file “%1” couldn’t be read (or is over 16 MB).").arg(parser.value(pasteOption)));
        pasted = QString::fromUtf8(*data);
    }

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

    TagsmithApp shell(model);
    shell.showWindow();
    MainWindow* window = shell.window();
    window->resize(width, height);
    if (!printer.isEmpty())
        model.printers().setChosen(printer);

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
        auto* view = qobject_cast<Design::DesignView*>(window->content()->tabView(BenchModel::Tab::design));
        Design::FieldEditor* editor = view ? view->inspector()->fieldEditor() : nullptr;
        QPlainTextEdit* edit = editor ? editor->valueField() : nullptr;
        if (!edit)
            fail(QStringLiteral("The line “%1” has no value field to type in.").arg(spec.left(equals)));
        edit->setFocus();
        edit->selectAll();
        edit->insertPlainText(spec.mid(equals + 1));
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

    for (BenchModel::Tab tab : tabs) {
        model.setTab(tab);
        settle(300);
        const QString name = BenchModel::rawValue(tab);
        QJsonObject facts{{"tab", name}};
        if (tab == BenchModel::Tab::design)
            if (auto* view = qobject_cast<Design::DesignView*>(window->content()->tabView(tab)))
                facts.insert("canvas", canvasFacts(*view->canvas(), model.template_()));
        photograph(window, out, name, facts);
    }
    if (openedSheet) {
        const QString name = parser.value(openOption);
        photograph(openSheet(model, *window, *openedSheet), out, name, {{"sheet", name}});
    }
    model.flushPendingSave();
    std::printf("%d tabs written to %s\n", int(tabs.size()), qPrintable(out));
    return 0;
}
