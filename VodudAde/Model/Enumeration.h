#pragma once
// Shared shape of the model's enumerations: each has its case list
// (`allCases`) and a raw text per case equal to the case's name, which is
// also its stored JSON value. Raw texts are matched exactly, case included.
#include <QString>
#include <QStringView>
#include <optional>

namespace VodudAde {

// Specialised per enumeration with `static constexpr std::array cases`.
template <typename E>
struct EnumCases;

template <typename E>
constexpr const auto& allCases()
{
    return EnumCases<E>::cases;
}

// The case whose raw text equals `text` exactly; none for any other text.
// Needs a `QString rawValue(E)` found by argument-dependent lookup.
template <typename E>
std::optional<E> fromRawValue(QStringView text)
{
    for (E e : allCases<E>()) {
        if (rawValue(e) == text)
            return e;
    }
    return std::nullopt;
}

} // namespace VodudAde
