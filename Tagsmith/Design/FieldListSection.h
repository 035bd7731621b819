#pragma once
// The inspector's "What’s on the label" section: one row per line of the
// design with its kind, name and what it prints, the selected line marked,
// and the controls that add, move and remove lines through the model.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"

#include <QAbstractButton>

namespace Tagsmith::Design {

// What a line prints, in one line: its source first, then by kind.
QString fieldSummary(const VodudAde::LabelField& field);

class FieldRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit FieldRow(QWidget* parent = nullptr);
    void set(const VodudAde::LabelField& field, bool selected);
    const VodudAde::LabelField& field() const { return m_field; }
    bool isCurrent() const { return m_selected; }
    // The name shown: the line's name, or its kind's title.
    QString shownName() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VodudAde::LabelField m_field;
    bool m_selected = false;
};

class FieldListSection : public Kit::Section {
    Q_OBJECT
public:
    explicit FieldListSection(BenchModel& model, QWidget* parent = nullptr);
    QList<FieldRow*> rows() const { return m_rows; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }
    QToolButton* removeButton() const { return m_remove; }
    void refresh();

private:
    BenchModel& m_model;
    QWidget* m_list = nullptr;
    QList<FieldRow*> m_rows;
    QToolButton* m_add = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    QToolButton* m_remove = nullptr;
};

} // namespace Tagsmith::Design
