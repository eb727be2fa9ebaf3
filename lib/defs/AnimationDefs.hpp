#pragma once
// Animation definitions.
#include "defs/CustomDef.hpp"

namespace velodra {

enum class TAnimationBufferingState : std::uint8_t { None = 0, Started, Caching, Cached, Ready = 4 };

class TAnimationDef : public TCustomDef {
    VELODRA_DEF_CLASS(TAnimationDef)
public:
    explicit TAnimationDef(TModelDef* AModel) : FModel(AModel) {}

    TModelDef* Model() const { return FModel; }
    TAnimationBufferingState BufferingState = TAnimationBufferingState::None;
    std::int32_t FrameRate = 60;
    std::int32_t FrameCount = 0;
    double Duration = 0.0;

private:
    TModelDef* FModel;
};

} // namespace velodra
