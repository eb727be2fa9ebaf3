#pragma once
// TVelodraController: a component that can be switched off. Render-pass controllers build on it.
#include "platform/comp/Component.hpp"

namespace velodra {

class TVelodraController : public TComponent {
    VELODRA_CLASS(TVelodraController, TComponent)
public:
    explicit TVelodraController(TComponent* AOwner) : TComponent(AOwner) {}

    virtual bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool AValue) { FEnabled = AValue; }

protected:
    bool FEnabled = true;
};

} // namespace velodra
