// Design files as the template folder holds them, edited by hand or copied
// from elsewhere: a built-in design's JSON with some of its values, its
// lines' values and their nested settings put to unusual ones (zero,
// negative, huge, fractional, empty, long or mixed-script text, other kinds
// and symbologies, values of the wrong type). The input's bytes choose the
// design, then each edit as a value's place and its new value, so that every
// input is a design and most of them decode.
//
// A design the reader takes must save and read back as itself, resolve into
// labels with and without a spreadsheet, and draw as pictures, label pages
// and, on its label sheet, sheet pages without fault; a picture it can't
// make is refused, not broken.
#include "Batch/Batch.h"
#include "Model/BuiltIns.h"
#include "Model/TemplateJson.h"
#include "Output/LabelExport.h"
#include "Output/SheetLayout.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

using namespace VodudAde;

// A value to put in place of `current`: with the pick's high bit clear, one
// of the same JSON type (most such designs still decode); else any.
QJsonValue unusual(std::uint8_t pick, const QJsonValue& current)
{
    static const QList<QJsonValue> values = [] {
        QList<QJsonValue> v{
            0, -1, 1, 2, 3, 7, 0.5, -0.5, 1e-9, 1e-300, 99.99, 255, 1000, 20000, 1e6, 1e9, 1e15, 1e300, -1e300,
            9007199254740993.0, double(std::numeric_limits<qint64>::max()), double(std::numeric_limits<qint64>::min()),
            QJsonValue(qint64(1) << 40), QJsonValue(std::numeric_limits<qint64>::max()),
            QJsonValue(std::numeric_limits<qint64>::min()), true, false, QJsonValue(), QJsonArray(), QJsonObject(),
            QString(), QStringLiteral(" "), QStringLiteral("0"), QStringLiteral("-3.50"), QStringLiteral("1,299.99"),
            QStringLiteral("X00YS6437P"), QStringLiteral("0123456789012"), QStringLiteral("12345678901231"),
            QStringLiteral("(01)09501101530003(17)250101(10)AB-123"),
            QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627 \u6f22\u5b57 \U0001d11e \U0001f600"),
            QStringLiteral("\u0dc3\u0dd2\u0d82\u0dc4\u0dbd \u1780\u17d2\u1798\u17c2\u179a \ua9a0\ua9b4"),
            QStringLiteral("line one\nline two\n\n\tthree\r\n"), QStringLiteral("\u200b\u200d\u00ad\ufeff"),
            QStringLiteral("W").repeated(3000), QStringLiteral("word ").repeated(400),
            QStringLiteral("A0E1B2C3-D4E5-4F60-8718-293A4B5C6D7E"), QStringLiteral("../../x.png"),
            QStringLiteral("00000000-0000-0000-0000-000000000000.png"),
            QJsonObject{{QStringLiteral("column"), QJsonObject{{QStringLiteral("_0"), QStringLiteral("Title")}}}},
            QJsonObject{{QStringLiteral("column"), QJsonObject{{QStringLiteral("_0"), QStringLiteral("Nowhere")}}}},
            QJsonObject{{QStringLiteral("serial"), QJsonObject()}}, QJsonObject{{QStringLiteral("typed"), QJsonObject()}},
            QJsonObject{{QStringLiteral("red"), 2}, {QStringLiteral("green"), -1}, {QStringLiteral("blue"), 0.5}},
            QJsonObject{{QStringLiteral("width"), 0}, {QStringLiteral("height"), 0}, {QStringLiteral("unit"), QStringLiteral("mm")}},
            QJsonObject{{QStringLiteral("width"), 1e6}, {QStringLiteral("height"), 1e-3}, {QStringLiteral("unit"), QStringLiteral("inches")}},
        };
        // Every enumeration's texts, so that kinds, symbologies and styles change.
        for (const char* text :
             {"text", "price", "barcode", "date", "serial", "image", "code128", "code39", "ean13", "upcA", "itf14",
              "gs1128", "qr", "dataMatrix", "left", "leading", "center", "trailing", "regular", "medium", "bold",
              "heavy", "plain", "raisedCents", "symbolFirst", "symbolAfter", "symbolFirstComma", "symbolAfterSpaced",
              "short", "iso", "weekday", "monthYear", "none", "thin", "thick", "dashed", "dots", "double", "rounded",
              "blackAndWhite", "gray", "color", "mm", "inches", "points", "priceTag", "sticker", "5160", "5163",
              "L7160", "8160", "94102"})
            v.append(QString::fromLatin1(text));
        return v;
    }();
    if (pick & 0x80)
        return values[pick % values.size()];
    static QHash<int, QList<QJsonValue>> byType;
    QList<QJsonValue>& same = byType[int(current.type())];
    if (same.isEmpty()) {
        for (const QJsonValue& value : values)
            if (value.type() == current.type())
                same.append(value);
    }
    return same.isEmpty() ? values[pick % values.size()] : same[pick % same.size()];
}

QJsonValue valueAt(QJsonValue value, const QList<QJsonValue>& path)
{
    for (const QJsonValue& step : path)
        value = step.isString() ? value.toObject().value(step.toString()) : value.toArray().at(step.toInt());
    return value;
}

// Every place in `value` a value stands, as the keys and indices down to it.
void places(const QJsonValue& value, QList<QJsonValue>& path, QList<QList<QJsonValue>>& out)
{
    if (!path.isEmpty())
        out.append(path);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            path.append(it.key());
            places(it.value(), path, out);
            path.removeLast();
        }
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            path.append(int(i));
            places(array[i], path, out);
            path.removeLast();
        }
    }
}

QJsonValue replaced(const QJsonValue& value, const QList<QJsonValue>& path, qsizetype at, const QJsonValue& by)
{
    if (at == path.size())
        return by;
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        const QString key = path[at].toString();
        object.insert(key, replaced(object.value(key), path, at + 1, by));
        return object;
    }
    QJsonArray array = value.toArray();
    const int index = path[at].toInt();
    array[index] = replaced(array[index], path, at + 1, by);
    return array;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Picture lines look for their pictures in a folder of their own.
    static QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QList<LabelTemplate>& builtIns = BuiltIns::templates();
    const auto start = TemplateJson::toJson(builtIns[data[0] % builtIns.size()]);
    if (!start)
        __builtin_trap();
    QJsonValue design = *start;
    // Up to twelve edits: a line copied to the end, or a value replaced.
    for (std::size_t i = 1; i + 1 < size && i < 25; i += 2) {
        if (data[i] == 0xff) {
            QJsonObject object = design.toObject();
            QJsonArray fields = object.value(QStringLiteral("fields")).toArray();
            if (!fields.isEmpty() && fields.size() < 40)
                fields.append(fields[data[i + 1] % fields.size()]);
            object.insert(QStringLiteral("fields"), fields);
            design = object;
            continue;
        }
        QList<QJsonValue> path;
        QList<QList<QJsonValue>> all;
        places(design, path, all);
        if (all.isEmpty())
            break;
        const QList<QJsonValue>& place = all[data[i] % all.size()];
        design = replaced(design, place, 0, unusual(data[i + 1], valueAt(design, place)));
    }
    const QByteArray file = QJsonDocument(design.toObject()).toJson();
    const auto decoded = TemplateJson::decode(file);
    if (!decoded)
        return 0;
    const LabelTemplate& tmpl = *decoded;

    // Saved as the template folder does and read back: the same design.
    const auto saved = TemplateJson::encode(tmpl, true);
    if (!saved)
        __builtin_trap();
    const auto back = TemplateJson::decode(*saved);
    if (!back || !(*back == tmpl))
        __builtin_trap();

    BatchInput input;
    input.template_ = tmpl;
    input.date = QDateTime(QDate(2026, 12, 17), QTime(9, 30), QTimeZone::utc());
    input.timeZone = QTimeZone::utc();
    QList<ResolvedLabel> labels = Batch::expand(input, 2);
    SpreadsheetTable table;
    table.sourceName = QStringLiteral("fuzz.csv");
    table.headers = {QStringLiteral("Title"), QStringLiteral("Price"), QStringLiteral("Qty")};
    table.rows = {{QStringLiteral("Brown Sugar"), QStringLiteral("3.99"), QStringLiteral("2")},
                  {QString(), QStringLiteral("-1"), QStringLiteral("x")}};
    table.rowNumbers = {2, 3};
    input.table = table;
    input.quantityColumn = QStringLiteral("Qty");
    labels += Batch::expand(input, 4);
    (void)Batch::issues(labels, tmpl, 10);

    for (const ResolvedLabel& label : labels.mid(0, 3)) {
        // A small resolution keeps the run short; a design too large for a
        // picture is refused with a sentence.
        const int dpi = 24;
        const auto refusal = LabelExport::pictureRefusal(tmpl, dpi);
        const auto picture = LabelExport::png(label, tmpl, dpi);
        if (refusal.has_value() == picture.has_value())
            __builtin_trap();
    }
    const auto document = LabelExport::pdf(labels.mid(0, 2), tmpl);
    if (document && !document->startsWith("%PDF-"))
        __builtin_trap();
    // On its label sheet, from the first place and from the last.
    if (const auto layout = sheetLayout(tmpl)) {
        for (const int start : {1, std::max(1, layout->perSheet())}) {
            const auto sheets = LabelExport::sheetPDF(labels, tmpl, *layout, start, {});
            if (sheets && !sheets->startsWith("%PDF-"))
                __builtin_trap();
        }
    }
    return 0;
}
