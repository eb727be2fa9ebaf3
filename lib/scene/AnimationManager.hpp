#pragma once
// TVelodraAnimationManager: a model's animations by id and the current one. The model creates it
// (a sub-component); the model's loading creates one TVelodraAnimation per animation definition
// and registers it under the definition's id. The map keeps insertion order, which decides which
// animation is first, next and previous. Removing an animation from the map frees it.
#include "platform/comp/Component.hpp"

#include <string>
#include <utility>
#include <vector>

namespace velodra {

class TAnimationDef;
class TVelodraAnimation;
class TVelodraMesh;

class TVelodraAnimationManager : public TComponent {
    VELODRA_CLASS(TVelodraAnimationManager, TComponent)
public:
    using TAnimationMap = std::vector<std::pair<std::string, TVelodraAnimation*>>;

    // Mesh := AOwner when that is a mesh (the model).
    explicit TVelodraAnimationManager(TComponent* AOwner);
    ~TVelodraAnimationManager() override;

    // Registered: CurrentAnimationName (string).
    static void RegisterProperties(TPropertyRegistrar<TVelodraAnimationManager>& R);

    TVelodraMesh* Mesh() const { return FMesh; }
    const TAnimationMap& Animations() const { return FAnimations; }

    // The current animation; when none was chosen yet, the first of the map (nullptr for none).
    TVelodraAnimation* Current();
    // Stops the animation that was current (when it is another one), then takes AValue.
    void SetCurrent(TVelodraAnimation* AValue);
    // The current animation's definition id (empty without); setting it plays that animation.
    std::string CurrentAnimationName();
    void SetCurrentAnimationName(const std::string& AValue) { PlayAnimation(AValue); }

    // nullptr when absent.
    TVelodraAnimation* GetAnimation(const std::string& AId) const;
    TVelodraAnimation* GetAnimation(const TAnimationDef* ADef) const;
    // Adds AAnimation under AId when the id is free. Returns the animation registered under AId
    // before, or nullptr (then AAnimation was added).
    TVelodraAnimation* AddAnimation(const std::string& AId, TVelodraAnimation* AAnimation);
    // Registers AAnimation under AId, freeing another animation registered there.
    void ReplaceAnimation(const std::string& AId, TVelodraAnimation* AAnimation);
    // Takes AAnimation out of the map without freeing it.
    void ExtractAnimation(const TVelodraAnimation* AAnimation);
    TVelodraAnimation* GetFirstAnimation() const;
    TVelodraAnimation* GetLastAnimation() const;

    // Plays the animation AId: the current one restarts from its beginning unless it is running;
    // another becomes current (the old one stops) and starts. Returns it, nullptr when absent.
    TVelodraAnimation* PlayAnimation(const std::string& AId);
    TVelodraAnimation* PlayAnimation(TVelodraAnimation* AAnimation);
    // The animation after (before) the current one, wrapping around; the first (last) without a
    // current one; nullptr when the current one is not in the map.
    TVelodraAnimation* PlayNextAnimation();
    TVelodraAnimation* PlayPreviousAnimation();

    // Current := nullptr; every animation the manager holds (registered or only owned) is freed.
    void Clear();

    // Runs one step of the animation timer now (see TAnimation::ForceStep).
    static bool ForceStep(double AMinDeltaTime);
    // Writes the owned component tree of AComponent to the debug log, "%s (%s)" per component.
    static void LogComponentHierarchy(TComponent* AComponent);

    void Notification(TComponent* AComponent, TOperation AOperation) override;

private:
    TAnimationMap::const_iterator Find(const TVelodraAnimation* AAnimation) const;
    void Forget(const TComponent* AComponent);

    TVelodraMesh* FMesh = nullptr;
    TVelodraAnimation* FCurrent = nullptr;
    TAnimationMap FAnimations;
};

} // namespace velodra
