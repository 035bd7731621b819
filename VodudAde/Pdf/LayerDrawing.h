#pragma once
// How the renderer that draws and prints pages (poppler) treats layered
// content, measured once per process: a small PDF in memory ties squares to
// layers in known ways, each page is rendered into a tiny grey bitmap, and
// the readings of the layer rules that agree with the dark squares are kept.
#include "Pdf/LayerStates.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace VodudAde {

struct LayerDrawing {
    enum class Kind { layer, simpleRule, rule };
    using Reading = LayerStates::Reading;
    using Place = LayerStates::Place;
    // A set of readings, one bit per Reading.
    using Readings = std::uint8_t;
    static constexpr Readings bit(Reading reading) { return Readings(1u << int(reading)); }

    // fits[b][place][kind]: the readings that agree with every probe page of
    // that place and kind, b = 1 when the default configuration's base
    // state is OFF.
    std::array<std::array<std::array<Readings, 3>, 4>, 2> fits{};
    struct EndStops {
        bool page = true;
        bool inBlock = true;
        bool operator==(const EndStops&) const = default;
    } firstEndStops;
    bool stopsAtBlockEnd = true; // hidden content left open in a form ends with it
    bool skipsBlocks = true;     // a form drawn inside hidden content is skipped whole
    bool isMeasured = false;

    bool operator==(const LayerDrawing&) const = default;

    // The cautious value used when measuring fails.
    static LayerDrawing unmeasured() { return {}; }
    // The process's measurement, made on first use.
    static const LayerDrawing& measured();
    static LayerDrawing measure();

    static Kind kindOf(QPDFObjectHandle reference);
    // An OCMD the simple row applies to: no /VE, one group, /P AnyOn or none.
    static bool reads(QPDFObjectHandle ocmd);

    // One probe document: its pages, what each ties to a layer, and (after
    // sampling) which squares came out dark.
    struct Probe {
        struct Case {
            Place place = Place::content;
            Kind kind = Kind::layer;
            QPDFObjectHandle layer;
            bool drawn = false;
        };
        std::unique_ptr<QPDF> document;
        std::unique_ptr<LayerStates> layers;
        QList<Case> cases;
        QList<std::array<bool, 5>> quirks;
        QByteArray bytes;

        // The probe file's text.
        static QByteArray text(bool baseOff);
        // The parsed probe with its cases, nothing rendered yet.
        static std::optional<Probe> open(bool baseOff);
        // Opened and every page sampled.
        static std::optional<Probe> run(bool baseOff);
    };

    // The measurement from two sampled probes (base state not OFF, then OFF).
    static LayerDrawing fit(const Probe& normal, const Probe& baseOff);
};

} // namespace VodudAde
