#pragma once
// The eleven common label sizes the designer offers.
#include "Model/LabelSize.h"

#include <QList>
#include <QString>
#include <optional>

namespace VodudAde {

struct SizePreset {
    QString title; // also its identity
    QString use;
    LabelSize size;

    const QString& id() const { return title; }

    // The eleven presets, in menu order; made once.
    static const QList<SizePreset>& all();
    // The first preset whose width and height each differ from the size's
    // by less than 0.03 pt (units ignored); none when no preset is that close.
    static std::optional<SizePreset> matching(const LabelSize& size);

    bool operator==(const SizePreset&) const = default;
};

} // namespace VodudAde
