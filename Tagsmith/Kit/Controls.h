#pragma once
// The small controls the views are built from: the inspector's grouped
// sections with their footers, the scrolling column they stand in, a symbol
// beside a text, symbol buttons, segmented choices, titled boxes, text
// fields that take a model value without moving the cursor, and the centred
// symbol, title and text of a tab that has nothing to show yet.
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QToolButton>
#include <utility>

class QButtonGroup;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QVBoxLayout;

namespace Tagsmith::Kit {

// A section of an inspector: a titled group whose rows are a form, with
// an optional footer under them.
class Section : public QGroupBox {
    Q_OBJECT
public:
    explicit Section(const QString& title, QWidget* parent = nullptr);
    QFormLayout* form() const { return m_form; }
    QVBoxLayout* column() const { return m_column; }
    // The caption under the rows; empty text hides it.
    void setFooter(const QString& text);
    QLabel* footer() const { return m_footer; }

private:
    QVBoxLayout* m_column = nullptr;
    QFormLayout* m_form = nullptr;
    QLabel* m_footer = nullptr;
};

// A scrolling column (the inspector, a side panel): frameless, and never
// scrolling sideways. Its content is never wider than what shows, with or
// without the scroll bar, so texts wrap inside it instead of running past
// its edge.
class Column : public QScrollArea {
    Q_OBJECT
public:
    explicit Column(QWidget* parent = nullptr);

protected:
    bool viewportEvent(QEvent* event) override;
};

// An icon beside a text in one colour (warnings, check rows, notices).
class SymbolText : public QWidget {
    Q_OBJECT
public:
    explicit SymbolText(QWidget* parent = nullptr);
    void set(const QString& symbol, const QString& text, const QColor& color);
    QString symbol() const { return m_symbol; }
    QString text() const;
    QColor color() const { return m_color; }
    QLabel* label() const { return m_text; }

private:
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QString m_symbol;
    QColor m_color;
};

// A flat button showing only a symbol, with its spoken name and help.
QToolButton* symbolButton(const QString& symbol, const QString& accessibleName, const QString& help,
                          QWidget* parent = nullptr);

// A segmented control: one checkable button per choice in `row`, with the
// group's ids 0, 1, … in order. A choice is a title, or with `icons` a
// symbol name and its spoken name.
QButtonGroup* segmented(QWidget* parent, QHBoxLayout* row, const QList<std::pair<QString, QString>>& choices,
                        bool icons);

// A titled box around `content`, inset 6 points.
QGroupBox* box(const QString& title, QWidget* content, QWidget* parent);

// Sets the field's text only when it differs, so typing keeps its cursor.
void setText(QLineEdit* field, const QString& text);
// Writes a text field only when it is not being typed in.
void setFieldText(QLineEdit* edit, const QString& text);

// The window a panel or a question opens over: the active window, else the
// first visible main window; none without (a command without windows).
QWidget* frontWindow();

// The first screen of a tab with nothing to show yet: the symbol in the
// accent colour, the title and the wrapped secondary text, centred in
// `view`. The caller adds its buttons under them to `column`.
struct EmptyState {
    QVBoxLayout* column = nullptr;
    QLabel* symbol = nullptr;
    QLabel* title = nullptr;
    QLabel* text = nullptr;
};
// `titleScale` is the title's size against the body text; the text wraps
// at `textWidth` points.
EmptyState emptyState(QWidget* view, const QString& symbol, const QString& title, qreal titleScale,
                      const QString& text, int textWidth);

} // namespace Tagsmith::Kit
