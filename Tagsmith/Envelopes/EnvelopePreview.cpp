/*
 * Shows the current envelope, front or back flap, and steps through the visible addresses. The
 * side buttons and arrows only change EnvelopeModel; its changed signal leads to refresh, which
 * sets the texts and buttons and then calls redraw. redraw renders the image for the display's
 * density and hands it, with the envelope's size, to EnvelopePicture, which fits it into the room
 * the layout gives.
 */
#include "Tagsmith/Envelopes/EnvelopePreview.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include "Envelopes/EnvelopeRenderer.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace Tagsmith {

using namespace VodudAde;
using Property = EnvelopeModel::Property;

namespace {

// The picture always spans this many points, so its cost does not grow
// with the envelope.
constexpr double pictureWidth = 362;
// Room around the picture for its shadow: 4 points of blur, 2 down.
constexpr int shadowSide = 4;
constexpr int shadowBottom = 6;

// Where the shown envelope stands in the list; 0 when none is shown.
qsizetype positionOf(const QList<PostalAddress>& visible, const std::optional<PostalAddress>& current)
{
    // A current address that is not among the visible ones also ends at 0, just as if none were
    // shown.
    if (current)
        for (qsizetype i = 0; i < visible.size(); ++i)
            if (visible[i].id == current->id)
                return i;
    return 0;
}

} // namespace

// MARK: - Picture

EnvelopePicture::EnvelopePicture(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts ask heightForWidth only when the size policy carries this flag, so it is set on a
    // copy of the policy and stored back.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A new image alone needs only a repaint. A new envelope size also changes the height wanted for a
// given width, so the layout is asked to measure again. A null image is accepted and paints
// nothing.
void EnvelopePicture::setPicture(const QImage& image, QSizeF envelope)
{
    m_image = image;
    const bool resized = envelope != m_envelope;
    m_envelope = envelope;
    if (resized)
        updateGeometry();
    update();
}

// At a width of 370 and an envelope of 522 by 378 points, the inner width is 370 - 8 = 362, the
// picture 362 * 378 / 522 = 262 high, and the result 268 with the shadow's room. Widths under 8
// count as no picture. The envelope's width must not be 0.
int EnvelopePicture::heightForWidth(int width) const
{
    const double inner = std::max(0, width - 2 * shadowSide);
    return int(std::lround(inner * m_envelope.height() / m_envelope.width())) + shadowBottom;
}

QSize EnvelopePicture::sizeHint() const
{
    const int width = int(pictureWidth) + 2 * shadowSide;
    return {width, heightForWidth(width)};
}

// The full width is tried first and the height decides if that is too tall. In a widget of 370 by
// 206 the room is 362 by 200; an envelope of 522 by 378 would need 262, so it becomes 200 high and
// about 276 wide, centred across and kept at the top. Without room the result is empty, and
// paintEvent then draws nothing.
QRectF EnvelopePicture::pictureRect() const
{
    // Fit inside, keeping the envelope's aspect ratio.
    const QRectF room(shadowSide, 0, width() - 2 * shadowSide, height() - shadowBottom);
    if (room.width() <= 0 || room.height() <= 0)
        return {};
    const double aspect = m_envelope.width() / m_envelope.height();
    double w = room.width();
    double h = w / aspect;
    if (h > room.height()) {
        h = room.height();
        w = h * aspect;
    }
    return {room.left() + (room.width() - w) / 2, room.top(), w, h};
}

void EnvelopePicture::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    const QRectF rect = pictureRect();
    if (rect.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow: black at 15 %, 2 points down, softened over 4 points.
    painter.setPen(Qt::NoPen);
    // Four rounded rectangles, reaching 2, 1.5, 1 and 0.5 points beyond the picture, are painted
    // over one another. Each has an alpha of 255 * 0.15 / 4, rounded to 10; where all four overlap
    // they add up to about 15 %, and the edge fades as fewer do. Being 2 points down cancels the
    // reach at the top, so no room is kept there.
    for (int i = shadowSide; i >= 1; --i) {
        painter.setBrush(QColor(0, 0, 0, int(std::lround(255 * 0.15 / shadowSide))));
        painter.drawRoundedRect(rect.translated(0, 2).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), 2 + i / 2.0,
                                2 + i / 2.0);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(rect, 2, 2);
    // The clip cuts the image's square corners round. restore takes it away again, so the outline
    // is drawn without it.
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(rect, m_image);
    painter.restore();
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.18f);
    painter.setPen(QPen(outline, 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide lies half on each side of its path, so moving the path in by 0.5 keeps the line
    // inside the picture's edge.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

// MARK: - Preview

double EnvelopePreview::pictureScale(double displayScale, double envelopeWidth)
{
    return displayScale * pictureWidth / envelopeWidth;
}

QString EnvelopePreview::accessibleText(bool flap, const QStringList& addressLines, const QStringList& returnLines)
{
    return flap ? QStringLiteral("Back flap preview: ") + returnLines.join(QStringLiteral(", "))
                : QStringLiteral("Envelope preview: ") + addressLines.join(QStringLiteral(", "));
}

// The position counts from 0, so position 2 in a list of 12 reads "3 of 12". An empty list leaves
// the size's title alone.
QString EnvelopePreview::caption(const EnvelopeSize& size, qsizetype position, qsizetype count)
{
    if (count == 0)
        return size.title();
    return size.title() + QStringLiteral(" · ") + QString::number(position + 1) + QStringLiteral(" of ")
        + QString::number(count);
}

EnvelopePreview::EnvelopePreview(EnvelopeModel& envelopes, QWidget* parent)
    : QWidget(parent), m_envelopes(envelopes)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    m_title = Kit::plainLabel(this);
    m_title->setObjectName(QStringLiteral("previewTitle"));
    Kit::scaleFont(m_title, 1.0, true);
    header->addWidget(m_title);
    header->addStretch(1);

    m_side = new QWidget(this);
    m_side->setAccessibleName(QStringLiteral("Side"));
    auto* sideRow = new QHBoxLayout(m_side);
    sideRow->setContentsMargins(0, 0, 0, 0);
    sideRow->setSpacing(0);
    m_sides = new QButtonGroup(this);
    m_sides->setExclusive(true);
    // The placeholder takes what differs between the two halves. Each rounds only its outer
    // corners, and the back drops its left border so the seam is one line and not two.
    const QString segment = QStringLiteral(
        "QToolButton{padding:2px 10px;border:1px solid palette(mid);background:palette(button);%1}"
        "QToolButton:checked{background:palette(highlight);color:palette(highlighted-text);"
        "border-color:palette(highlight);}");
    m_front = new QToolButton(m_side);
    m_front->setText(QStringLiteral("Front"));
    m_front->setStyleSheet(segment.arg(QStringLiteral("border-top-left-radius:5px;border-bottom-left-radius:5px;")));
    m_back = new QToolButton(m_side);
    m_back->setText(QStringLiteral("Back"));
    m_back->setStyleSheet(segment.arg(
        QStringLiteral("border-left:none;border-top-right-radius:5px;border-bottom-right-radius:5px;")));
    for (QToolButton* button : {m_front, m_back}) {
        button->setCheckable(true);
        button->setAutoRaise(false);
        sideRow->addWidget(button);
    }
    m_sides->addButton(m_front, 0);
    m_sides->addButton(m_back, 1);
    // idClicked reports clicks only, so the setChecked in refresh does not come back here as a
    // choice. The ids given just above make 1 the back.
    connect(m_sides, &QButtonGroup::idClicked, this, [this](int id) { m_envelopes.setPreviewFlap(id == 1); });
    header->addWidget(m_side);

    const QColor ink = palette().color(QPalette::ButtonText);
    // The helper captures by reference, which holds because it is called only within this
    // constructor. The click handler lives on and therefore keeps its own copy of delta.
    auto arrow = [&](const QString& symbol, const QString& name, int delta) {
        auto* button = new QToolButton(this);
        button->setIcon(SymbolImage::icon(symbol, ink));
        button->setAccessibleName(name);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, [this, delta] { step(delta); });
        header->addWidget(button);
        return button;
    };
    m_previous = arrow(QStringLiteral("chevron.left"), QStringLiteral("Previous envelope"), -1);
    m_next = arrow(QStringLiteral("chevron.right"), QStringLiteral("Next envelope"), +1);
    column->addLayout(header);

    m_picture = new EnvelopePicture(this);
    m_picture->setObjectName(QStringLiteral("envelopePicture"));
    column->addWidget(m_picture);

    m_caption = Kit::plainLabel(this);
    m_caption->setObjectName(QStringLiteral("previewCaption"));
    Kit::scaleFont(m_caption, 0.85);
    Kit::makeSecondary(m_caption);
    column->addWidget(m_caption);

    connect(&m_envelopes, &EnvelopeModel::changed, this, [this](Property property) {
        switch (property) {
        case Property::book:
        case Property::selection:
        case Property::search:
        case Property::filter:
        case Property::year:
        case Property::previewFlap: refresh(); break;
        default: break;
        }
    });
    refresh();
}

// Moves within the visible addresses and stops at the ends: in a list of 12, position 11 plus 1
// stays 11, and 0 minus 1 stays 0. The return on an empty list is needed, since the upper bound
// would otherwise be -1. The new address replaces the whole selection, even one of several
// addresses.
void EnvelopePreview::step(int delta)
{
    const QList<PostalAddress> visible = m_envelopes.visibleAddresses();
    if (visible.isEmpty())
        return;
    const std::optional<PostalAddress> current = m_envelopes.currentAddress();
    const qsizetype position = positionOf(visible, current);
    const qsizetype target = std::min(visible.size() - 1, std::max<qsizetype>(0, position + delta));
    m_envelopes.setSelection({visible[target].id});
}

void EnvelopePreview::refresh()
{
    const EnvelopeDesign& design = m_envelopes.book().design;
    // The model can still hold previewFlap while the return address prints elsewhere, so both have
    // to agree before the flap is shown.
    const bool flapPlacement = design.returnPlacement == ReturnPlacement::backFlap;
    const bool flap = flapPlacement && m_envelopes.previewFlap();
    m_title->setText(flap ? QStringLiteral("Back flap") : QStringLiteral("Front"));
    m_side->setVisible(flapPlacement);
    {
        const QSignalBlocker block(m_sides);
        (m_envelopes.previewFlap() ? m_back : m_front)->setChecked(true);
    }

    const QList<PostalAddress> visible = m_envelopes.visibleAddresses();
    const std::optional<PostalAddress> current = m_envelopes.currentAddress();
    const qsizetype position = positionOf(visible, current);
    const qsizetype count = visible.size();
    m_previous->setEnabled(position >= 1);
    // With no visible address the position is 0 and the count 0, and both arrows go off. The
    // signed type matters here, as count - 1 is then -1.
    m_next->setEnabled(position < count - 1);
    m_caption->setText(caption(design.envelope(), position, count));
    redraw(current);
}

void EnvelopePreview::redraw(const std::optional<PostalAddress>& current)
{
    const EnvelopeBook& book = m_envelopes.book();
    const EnvelopeDesign& design = book.design;
    // Worked out again here and not passed in, because paintEvent calls this without going through
    // refresh.
    const bool flap = design.returnPlacement == ReturnPlacement::backFlap && m_envelopes.previewFlap();
    const QStringList lines = current ? m_envelopes.block(*current) : QStringList();
    const QStringList returnLines = book.returnLines();
    const EnvelopeSize size = design.envelope();
    const double displayScale = devicePixelRatioF();
    // Recorded before the rendering and whatever its outcome, so a failed image is not tried again
    // at every paint.
    m_drawnScale = displayScale;
    const std::optional<QImage> image =
        EnvelopeRenderer::image(lines, returnLines, design, flap, pictureScale(displayScale, size.width()));
    // Without an image the picture is hidden, but it still receives the envelope's size, so its
    // proportions are current when an image returns.
    m_picture->setVisible(image.has_value());
    m_picture->setPicture(image.value_or(QImage()), size.qSize());
    m_picture->setAccessibleName(accessibleText(flap, lines, returnLines));
}

// redraw stores the new density, so the repaint it causes finds the two equal and does not start
// another round.
void EnvelopePreview::paintEvent(QPaintEvent* event)
{
    // A move to a screen of another density draws the picture again.
    if (devicePixelRatioF() != m_drawnScale)
        redraw(m_envelopes.currentAddress());
    QWidget::paintEvent(event);
}

} // namespace Tagsmith
