#pragma once
// Defines the metaclass of a class declared with VELODRA_CLASS. In the class's source file, at
// namespace scope:
//     VELODRA_IMPLEMENT_CLASS(TControl3D, "Platform.Control3D")
// The class is registered for TMetaClass::FindClass at start-up. A class constructible from an owner
// (`new TX(AOwner)`) gets a virtual constructor; a public static RegisterProperties taking a
// TPropertyRegistrar of the class itself registers its properties (see PropertyRegistrar.hpp).
#include "platform/comp/Object.hpp"
#include "platform/comp/PropertyRegistrar.hpp"

#include <type_traits>

namespace velodra::detail {

template <class Cls> constexpr TMetaClass::TFactory FactoryFor() {
    if constexpr (!std::is_abstract_v<Cls> && std::is_base_of_v<TComponent, Cls> &&
                  std::is_constructible_v<Cls, TComponent*>) {
        return [](TComponent* AOwner) -> TComponent* { return new Cls(AOwner); };
    } else {
        return nullptr;
    }
}

template <class Cls> void RegisterPropertiesOf(TMetaClass& AClass) {
    // Only a RegisterProperties that takes this class's own registrar counts: an inherited one
    // belongs to the parent and is already registered there.
    if constexpr (requires(TPropertyRegistrar<Cls>& R) { Cls::RegisterProperties(R); }) {
        TPropertyRegistrar<Cls> registrar(AClass);
        Cls::RegisterProperties(registrar);
    }
}

} // namespace velodra::detail

#define VELODRA_IMPLEMENT_CLASS(Cls, UnitName)                                                         \
    const ::velodra::TMetaClass& Cls::StaticClass() {                                                  \
        static const ::velodra::TMetaClass meta(#Cls, UnitName, &Cls::inherited::StaticClass(),        \
                                                ::velodra::detail::FactoryFor<Cls>(),                  \
                                                &::velodra::detail::RegisterPropertiesOf<Cls>);        \
        return meta;                                                                                   \
    }                                                                                                  \
    [[maybe_unused]] static const bool VelodraClassRegistered_##Cls = (Cls::StaticClass(), true);
