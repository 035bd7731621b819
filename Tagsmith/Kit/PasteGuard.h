#pragma once
// A plain-text editor that weighs a paste or a drop before taking it in:
// one it refuses is never laid out (a line of megabytes took seconds and
// froze the window), and the text already there stays as it is. Also the
// one sentence that says why a paste was refused.
#include <QPlainTextEdit>
#include <functional>
#include <optional>

namespace Tagsmith::Kit {

class GuardedTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Why `pasted` can't go in, as the sentence to show; none lets it in.
    std::function<std::optional<QString>(const QString& pasted)> check;
    // Told the sentence of each paste or drop refused.
    std::function<void(const QString& why)> refused;

protected:
    void insertFromMimeData(const QMimeData* source) override;
    // Where Tab types a tab, Ctrl+Tab and Ctrl+Shift+Tab go on to the next
    // control and back, so the keyboard can still leave the text.
    void keyPressEvent(QKeyEvent* event) override;
};

// "Nothing was pasted: line 3 of the copied text is longer than 10,000
// characters, " and then `reason`; without a line, the text the paste would
// make is what is longer than `limit`.
QString pasteRefusal(std::optional<qsizetype> line, qsizetype limit, const QString& reason);

} // namespace Tagsmith::Kit
