/*
 * Asks the check callback about incoming text and passes it to the base editor only when no reason
 * comes back; a refusal goes to the refused callback and leaves the document alone. Without a
 * check, text goes straight in.
 */
#include "Tagsmith/Kit/PasteGuard.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>

namespace Tagsmith::Kit {

void GuardedTextEdit::insertFromMimeData(const QMimeData* source)
{
    if (source && source->hasText() && check)
        if (const std::optional<QString> why = check(source->text())) {
            if (refused)
                refused(*why);
            return;
        }
    QPlainTextEdit::insertFromMimeData(source);
}

void GuardedTextEdit::keyPressEvent(QKeyEvent* event)
{
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && !tabChangesFocus() && (event->modifiers() & Qt::ControlModifier)) {
        // Qt usually reports Shift+Tab as Key_Backtab, so either form counts as going back.
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        // The editor's own answer is "no": Tab is its text.
        QWidget::focusNextPrevChild(!back);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

QString pasteRefusal(std::optional<qsizetype> line, qsizetype limit, const QString& reason)
{
    const QString what = line ? QStringLiteral("line %1 of the copied text is").arg(*line)
                              : QStringLiteral("the text would be");
    // One arg call fills the markers together, so a marker inside reason stays as it is.
    return QStringLiteral("Nothing was pasted: %1 longer than %2 characters, %3")
        .arg(what, QLocale().toString(limit), reason);
}

} // namespace Tagsmith::Kit
