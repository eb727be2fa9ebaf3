#pragma once
// TDummy: an invisible 3D control, a pivot that other controls hang from. It draws nothing.
#include "platform/scene/Control3D.hpp"

namespace velodra {

class TDummy : public TControl3D {
    VELODRA_CLASS(TDummy, TControl3D)
public:
    explicit TDummy(TComponent* AOwner) : TControl3D(AOwner) {}
};

} // namespace velodra
