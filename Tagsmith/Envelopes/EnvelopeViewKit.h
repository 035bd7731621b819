#pragma once
// Small pieces the Envelopes tab's views share: the accent-filled button,
// secondary and caption texts, the titled boxes of the side panel, and the
// one way a text field takes a model value without moving the cursor.
#include <QColor>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Tagsmith::EnvelopeViewKit {

// The warning orange of marks and problems that stop mail.
QColor orange();
// The accent-filled look of the one main button of a view.
void makeProminent(QPushButton* button);
// A one-line text in the secondary colour, `factor` times the usual size.
QLabel* secondaryLabel(const QString& text, QWidget* parent, double factor = 1.0);
// A titled box around `content`, inset 6 points.
QGroupBox* box(const QString& title, QWidget* content, QWidget* parent);
// Sets the field's text only when it differs, so typing keeps its cursor.
void setText(QLineEdit* field, const QString& text);

} // namespace Tagsmith::EnvelopeViewKit
