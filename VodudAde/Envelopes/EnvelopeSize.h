#pragma once
// Envelope sizes: the ten built-in sizes, always laid wide, and the user's
// own size, clamped and laid wide.
#include "Model/LabelSize.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSizeF>
#include <QString>
#include <expected>

namespace VodudAde {

struct EnvelopeSize {
    QString id;
    QString name;
    QString use;
    LabelSize size;

    inline static const QString customID = QStringLiteral("custom");

    double width() const { return size.width; }
    double height() const { return size.height; }
    QSizeF qSize() const { return {size.width, size.height}; }
    // "A7 (7.25 × 5.25 in)", "Custom (7 × 5 in)".
    QString title() const;

    // The built-in sizes in menu order.
    static const QList<EnvelopeSize>& all();
    // The user's own size: the longer side clamped to 216…1080 points as the
    // width, the shorter clamped to 216…864 (and never above the width) as
    // the height; the display unit kept.
    static EnvelopeSize custom(const LabelSize& size);
    // The built-in size with exactly this id, else the custom size.
    static EnvelopeSize named(const QString& id, const LabelSize& custom);

    QJsonObject toJson() const;
    static std::expected<EnvelopeSize, QString> fromJson(const QJsonValue& value);

    bool operator==(const EnvelopeSize&) const = default;
};

size_t qHash(const EnvelopeSize& size, size_t seed = 0);

} // namespace VodudAde
