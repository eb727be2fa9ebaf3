#pragma once
// The names of an enumeration's values, in ordinal order, for enumerations that are properties:
// descriptions and documents name the values instead of numbering them. Specialise next to the
// enumeration:
//     template <> struct TEnumerationNames<TAlignLayout> {
//         static constexpr const char* TypeName = "TAlignLayout";
//         static constexpr std::array<std::string_view, 2> Names{"None", "Client"};
//     };
#include <array>
#include <string_view>

namespace velodra {

template <class E> struct TEnumerationNames; // undefined: the enumeration has no names

} // namespace velodra
