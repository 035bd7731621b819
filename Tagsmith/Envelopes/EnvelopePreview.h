#pragma once
// The picture at the head of the Envelopes side panel: the current
// envelope's front, or its back flap, drawn by the envelope engine exactly
// as it prints; a header that steps through the listed envelopes and a
// caption with the size and the position. Nothing is kept but the picture
// drawn last.
#include "Addresses/PostalAddress.h"
#include "Envelopes/EnvelopeSize.h"

#include <QImage>
#include <QSizeF>
#include <QStringList>
#include <QWidget>
#include <optional>

class QButtonGroup;
class QLabel;
class QToolButton;

namespace Tagsmith {

class EnvelopeModel;

// The envelope picture, stretched to the width it is given with the
// envelope's own aspect ratio, under a faint outline and over a soft shadow.
class EnvelopePicture : public QWidget {
    Q_OBJECT
public:
    explicit EnvelopePicture(QWidget* parent = nullptr);
    void setPicture(const QImage& image, QSizeF envelope);
    const QImage& image() const { return m_image; }
    // Where the picture lies inside the widget.
    QRectF pictureRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QSizeF m_envelope{522, 378};
};

class EnvelopePreview : public QWidget {
    Q_OBJECT
public:
    explicit EnvelopePreview(EnvelopeModel& envelopes, QWidget* parent = nullptr);

    // Pixels per point that make the picture span 362 points on a screen
    // of `displayScale` pixels per point, whatever the envelope's width.
    static double pictureScale(double displayScale, double envelopeWidth);
    // "Envelope preview: Ann Lee, 12 Main St, …" or "Back flap preview: …".
    static QString accessibleText(bool flap, const QStringList& addressLines, const QStringList& returnLines);
    // "A7 (7.25 × 5.25 in) · 2 of 3"; the size alone while nothing is listed.
    static QString caption(const VodudAde::EnvelopeSize& size, qsizetype position, qsizetype count);

    // Selects the listed envelope `delta` places from the shown one, alone.
    void step(int delta);
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QWidget* sideControl() const { return m_side; }
    QToolButton* frontButton() const { return m_front; }
    QToolButton* backButton() const { return m_back; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    EnvelopePicture* picture() const { return m_picture; }
    QLabel* captionLabel() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The picture of the shown envelope, at the screen's density.
    void redraw(const std::optional<VodudAde::PostalAddress>& current);

    EnvelopeModel& m_envelopes;
    QLabel* m_title = nullptr;
    QWidget* m_side = nullptr;
    QButtonGroup* m_sides = nullptr;
    QToolButton* m_front = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    EnvelopePicture* m_picture = nullptr;
    QLabel* m_caption = nullptr;
    double m_drawnScale = 0; // the display scale the picture was drawn for
};

} // namespace Tagsmith
