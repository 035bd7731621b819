#pragma once
// The outcome of reading one of the envelope files: missing, read, or
// there but unreadable (with the reason), so that a caller can keep a
// damaged file instead of saving over it. `value` is what the forgiving
// load gives in each case.
#include <QString>

namespace VodudAde {

enum class StoredState { missing, read, unreadable };

template <typename T>
struct StoredRead {
    StoredState state = StoredState::missing;
    T value;
    QString reason;
};

} // namespace VodudAde
