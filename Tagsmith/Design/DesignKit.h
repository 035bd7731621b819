#pragma once
// Small pieces every view of the Design tab is built from: the inspector's
// grouped sections with their footers, caption and secondary texts, icon
// buttons, and accessible children for views that paint their own parts
// (the canvas frames, the sheet positions, the colour swatches).
#include <QAccessible>
#include <QAccessibleWidget>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <functional>

class QButtonGroup;
class QFormLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace Tagsmith::Design {

// The system accent colour (the palette's highlight).
QColor accent(const QWidget* widget);
// A colour with its alpha set to `opacity`.
QColor withOpacity(QColor color, qreal opacity);

// A section of the inspector: a titled group whose rows are a form, with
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

// A word-wrapped label in the caption size and the secondary text colour.
QLabel* captionLabel(const QString& text = {}, QWidget* parent = nullptr);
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

// The parts a painted view shows to assistive technology: each a rectangle
// in the view's coordinates with a name, a role and an action.
struct AccessibleItem {
    QString name;
    QString value;
    QRect rect;
    QAccessible::Role role = QAccessible::Button;
    bool selected = false;
    std::function<void()> press;
};

// Implemented by a painted view that has accessible parts.
class AccessibleItems {
public:
    virtual ~AccessibleItems() = default;
    virtual QList<AccessibleItem> accessibleItems() const = 0;
    // Further actions of the item at `index`, offered by name after the press.
    virtual QStringList accessibleActions(int) const { return {}; }
    virtual void doAccessibleAction(int, const QString&) {}
};

// Installs, once, the accessibility factory that gives every widget that
// implements AccessibleItems one child per item.
void installAccessibleItems();

} // namespace Tagsmith::Design
