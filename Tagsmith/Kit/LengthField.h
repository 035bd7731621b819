#pragma once
// The field that shows a length kept in points in inches or millimetres, in
// the user's locale, and reads a typed one back: the label's size and edge,
// the printer's nudges.
#include "Model/LengthUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace Tagsmith::Kit {

class LengthField : public QWidget {
    Q_OBJECT
public:
    // `places`: the most fraction digits in inches (millimetres show at most one).
    LengthField(const QString& title, int places, QWidget* parent = nullptr);

    // Shows the length; a field being typed in keeps its text.
    void setValue(double points, VodudAde::LengthUnit unit);
    // Called with the new length in points when typed text is committed.
    std::function<void(double)> committed;

    QLineEdit* edit() const { return m_edit; }
    QLabel* unitLabel() const { return m_unit; }

    static QString format(double points, VodudAde::LengthUnit unit, int places, const QLocale& locale = {});
    // The typed text as points; none for text that is not a finite number.
    static std::optional<double> parse(const QString& text, VodudAde::LengthUnit unit, const QLocale& locale = {});

private:
    void commit();
    QString m_title;
    int m_places;
    double m_points = 0;
    VodudAde::LengthUnit m_unitValue = VodudAde::LengthUnit::inches;
    QLineEdit* m_edit = nullptr;
    QLabel* m_unit = nullptr;
};

} // namespace Tagsmith::Kit
