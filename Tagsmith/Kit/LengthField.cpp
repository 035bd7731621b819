/*
 * Keeps a length in points and converts it only for the field: format turns points into text,
 * parse turns text back. setValue stores the points and unit and fills the field; commit hands
 * typed text to the committed callback, then redraws from the stored points. The owner closes the
 * loop by calling setValue with whatever it accepted.
 */
#include "Tagsmith/Kit/LengthField.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"

#include "Core/Text.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

namespace Tagsmith::Kit {

using namespace VodudAde;

LengthField::LengthField(const QString& title, int places, QWidget* parent)
    : QWidget(parent), m_title(title), m_places(places)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_edit = new QLineEdit(this);
    m_edit->setFixedWidth(64);
    m_edit->setAlignment(Qt::AlignRight);
    m_unit = Kit::plainLabel(this);
    Kit::makeSecondary(m_unit);
    row->addWidget(m_edit);
    row->addWidget(m_unit);
    row->addStretch(1);
    connect(m_edit, &QLineEdit::editingFinished, this, &LengthField::commit);
}

QString LengthField::format(double points, LengthUnit unit, int places, const QLocale& given)
{
    QLocale locale = given;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const int digits = unit == LengthUnit::millimeters ? std::min(places, 1) : places;
    QString text = locale.toString(valueFromPoints(unit, points), 'f', std::max(0, digits));
    if (digits > 0)
        text = VodudAde::Text::withoutTrailingZeros(text, locale.decimalPoint());
    // Rounding keeps the sign, so -0.001 at two digits prints as -0.00, which trimming cuts to -0.
    // The test has to follow the trimming to catch it.
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    return text;
}

std::optional<double> LengthField::parse(const QString& text, LengthUnit unit, const QLocale& locale)
{
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double result = VodudAde::points(unit, value);
    // A length too large to hold would leave the design unsaveable.
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

void LengthField::setValue(double points, LengthUnit unit)
{
    m_points = points;
    m_unitValue = unit;
    m_unit->setText(symbol(unit));
    m_edit->setAccessibleName(m_title + QStringLiteral(" in ")
                              + (unit == LengthUnit::inches ? QStringLiteral("inches") : QStringLiteral("millimeters")));
    Kit::setFieldText(m_edit, format(points, unit, m_places));
}

void LengthField::commit()
{
    if (!m_edit->isModified())
        return;
    // Cleared before the callback: if that moves the focus and editingFinished fires again, the
    // nested call stops at the test above instead of committing twice.
    m_edit->setModified(false);
    if (const auto value = parse(m_edit->text(), m_unitValue); value && committed)
        committed(*value);
    // Show what is stored now: the typed value, or the old one for text that
    // is not a number, or a value its owner corrected.
    const QSignalBlocker block(m_edit);
    // Only setValue changes m_points, so a callback that doesn't lead to it brings the old length
    // back here.
    m_edit->setText(format(m_points, m_unitValue, m_places));
}

} // namespace Tagsmith::Kit
