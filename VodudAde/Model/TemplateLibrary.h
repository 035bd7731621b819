#pragma once
// The user's own templates: one JSON file per template in one folder, named
// by the template's id ("<ID>.json"). No cache: every call goes to disk.
#include "Model/LabelTemplate.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QUuid>
#include <expected>

namespace VodudAde {

class TemplateLibrary {
public:
    struct Error {
        QString message;
        // The template is larger than load reads back: more room on the
        // disk is no help.
        bool tooLarge = false;
    };

    // The folder need not exist.
    explicit TemplateLibrary(const QString& folder);

    const QString& folder() const { return m_folder; }

    // Every template in the folder, sorted by name (case-insensitive, digit
    // runs by value: "tag 9" before "Tag 10"). Files that are not ".json",
    // begin with "._", cannot be read or do not decode are skipped; a missing
    // folder gives no templates. One template per id: the file named by its
    // id wins over a stray copy under another name. Never changes the folder.
    QList<LabelTemplate> load() const;

    // As load(), and whether every template file was read: false when one
    // exists that could not be read or decoded (a newer version's, or one
    // edited by hand), whose pictures must not be taken for unused.
    struct Loaded {
        QList<LabelTemplate> templates;
        bool complete = true;
        // Why each ".json" file there was not read (larger than a template
        // can be, not readable, not a template), a sentence naming the file.
        QStringList unread;
    };
    Loaded loadAll() const;

    // Writes the template's file atomically (indented, sorted keys),
    // creating the folder when needed; replaces the file of the same id.
    std::expected<void, Error> save(const LabelTemplate& tmpl) const;

    // Deletes the template of that id: its own file and every other template
    // file in the folder that carries the same id, so that it cannot come
    // back on the next load. No file of that id is not an error. All or
    // nothing: when one of them can't be removed, none is.
    std::expected<void, Error> remove(const QUuid& id) const;

    // The path of the file named by an id.
    QString path(const QUuid& id) const;

private:
    QString m_folder;
};

} // namespace VodudAde
