/*
 * Hashes a resolved label consistently with its equality, feeding each result in as the next seed.
 */
#include "Batch/ResolvedLabel.h"

namespace VodudAde {

namespace {

// Order-independent hash of a map, so that equal maps hash equally.
template <typename Map>
size_t hashMap(const Map& map, size_t seed)
{
    // Each entry is hashed with the same seed and added, so its position has no effect.
    size_t sum = 0;
    for (const auto& entry : map.entries())
        sum += qHashMulti(0, entry.key, entry.value);
    return qHashMulti(seed, map.size(), sum);
}

} // namespace

size_t qHash(const ResolvedLabel& label, size_t seed)
{
    // Hashing has_value too separates a missing row from row 0.
    seed = qHashMulti(seed, label.index, label.row.has_value(), label.row.value_or(0), label.copy,
                      label.serial.has_value(), label.serial.value_or(0));
    seed = hashMap(label.values, seed);
    seed = hashMap(label.notes, seed);
    seed = hashMap(label.was, seed);
    return hashMap(label.paints, seed);
}

} // namespace VodudAde
