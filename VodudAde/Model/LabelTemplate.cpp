/*
 * Assembles a label design and answers questions about it by walking its lines from the top:
 * whether it uses colour or serial numbers, which pictures and columns it refers to, and where the
 * line with a given id is. Nothing is cached, so the answers follow edits to the members. The
 * colour question is passed on to the lines themselves, and the writable lookup goes through the
 * read-only one before it detaches the list.
 */
#include "Model/LabelTemplate.h"

#include <QHash>

namespace VodudAde {

LabelTemplate LabelTemplate::make(const QUuid& id, const QString& name, LabelKind kind, const LabelSize& size,
                                  double margin, const QList<LabelField>& fields, const SerialSettings& serial,
                                  const PrintSettings& print, bool frame, std::optional<LabelBorder> border,
                                  std::optional<QString> sheet, const LabelColor& background,
                                  const LabelColor& borderColor)
{
    LabelTemplate t;
    t.id = id;
    t.name = name;
    t.kind = kind;
    t.size = size;
    t.margin = margin;
    t.fields = fields;
    t.serial = serial;
    t.print = print;
    // A given border wins even when it is none, so frame true with border none draws no border;
    // frame decides only when border is absent.
    t.border = border ? *border : (frame ? LabelBorder::thin : LabelBorder::none);
    t.sheet = std::move(sheet);
    t.background = background;
    t.borderColor = borderColor;
    return t;
}

// Switching off forgets which border was drawn, so off and then on again turns any drawn border
// into thin.
void LabelTemplate::setFrame(bool on)
{
    if (!on)
        border = LabelBorder::none;
    else if (border == LabelBorder::none)
        border = LabelBorder::thin;
}

bool LabelTemplate::usesColor() const
{
    if (!background.isNeutral())
        return true;
    // borderColor keeps its value while no border is drawn, so it must not count then.
    if (border != LabelBorder::none && !borderColor.isNeutral())
        return true;
    for (const LabelField& f : fields) {
        if (f.usesColor())
            return true;
    }
    return false;
}

bool LabelTemplate::usesSerial() const
{
    for (const LabelField& f : fields) {
        // A line of another kind can take its value from the serial number, so the kind alone does
        // not settle it.
        if (f.kind == FieldKind::serial || f.source.isSerial())
            return true;
    }
    return false;
}

QStringList LabelTemplate::imageFiles() const
{
    QStringList files;
    for (const LabelField& f : fields) {
        if (f.kind == FieldKind::image && !f.imageFile.isEmpty())
            files.append(f.imageFile);
    }
    return files;
}

QStringList LabelTemplate::columns() const
{
    QStringList headers;
    for (const LabelField& f : fields) {
        if (const auto header = f.source.column())
            headers.append(*header);
    }
    return headers;
}

// The pointer leads into the list's own storage, so use it before fields is next changed or
// detached.
const LabelField* LabelTemplate::field(const std::optional<QUuid>& id) const
{
    if (!id)
        return nullptr;
    for (const LabelField& f : fields) {
        if (f.id == *id)
            return &f;
    }
    return nullptr;
}

LabelField* LabelTemplate::field(const std::optional<QUuid>& id)
{
    // The lines are shared with every copy of this design (undo steps, a
    // view's cache key); indexing a mutable list detaches it first, so a
    // write through the pointer changes this design only.
    const LabelField* found = std::as_const(*this).field(id);
    // The index is worked out while found and the list still share one buffer; operator[] detaches
    // only afterwards. Returning found itself would give a pointer into the shared lines.
    return found ? &fields[found - std::as_const(fields).data()] : nullptr;
}

size_t qHash(const LabelTemplate& t, size_t seed)
{
    seed = qHashMulti(seed, t.id, t.name, rawValue(t.kind), t.size, t.margin == 0 ? 0.0 : t.margin);
    // Each line's hash seeds the next, so the order of lines counts, as it does in operator==.
    for (const LabelField& f : t.fields)
        seed = qHash(f, seed);
    seed = qHashMulti(seed, t.fields.size(), t.serial, t.print, rawValue(t.border), t.sheet.has_value());
    if (t.sheet)
        seed = qHash(*t.sheet, seed);
    return qHashMulti(seed, t.background, t.borderColor);
}

} // namespace VodudAde
