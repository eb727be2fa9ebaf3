#pragma once
// Material sources: the component a mesh holds instead of a material. A source owns exactly one
// material for its whole life and passes the material's changes on to its users (the meshes that
// draw with it), so that they redraw.
//
// The material is made in the base constructor by the factory each class hands up its constructor
// chain (MaterialFactory<TMyMaterial>()): a virtual factory cannot be called from the base
// constructor, and a second construction phase would leave sources made through the class registry
// (`new TX(AOwner)`) without a material. A subclass that draws with another material takes a factory
// in a protected constructor and passes its own by default. The factory must not call into the
// source beyond storing it: the subclass parts of the source are not built yet.
#include "platform/comp/Component.hpp"
#include "platform/context/Material.hpp"

#include <memory>
#include <type_traits>
#include <vector>

namespace velodra {

class TMaterialSource;

// What a source tells the objects that draw with its material.
class IMaterialSourceUser {
public:
    virtual void MaterialChanged(TMaterialSource& ASource) = 0;
    // The source is being destroyed: forget it, do not call into it.
    virtual void MaterialSourceDestroyed(TMaterialSource*) {}

protected:
    ~IMaterialSourceUser() = default;
};

class TMaterialSource : public TComponent {
    VELODRA_CLASS(TMaterialSource, TComponent)
public:
    using TMaterialFactory = std::unique_ptr<TMaterial> (*)(TMaterialSource& ASource);

    // Tells the users that the source goes, then frees the material.
    ~TMaterialSource() override;

    TMaterial* Material() const { return FMaterial.get(); }
    // The material of ASource, or nullptr without source.
    static TMaterial* ValidMaterial(const TMaterialSource* ASource) { return ASource ? ASource->Material() : nullptr; }

    // Links a user (once; linking it again changes nothing). A user that is a component passes
    // itself as AUserComponent: when it is deleted, the link goes with it.
    void AddUser(IMaterialSourceUser* AUser, TComponent* AUserComponent = nullptr);
    void RemoveUser(IMaterialSourceUser* AUser);
    int UserCount() const { return static_cast<int>(FUsers.size()); }
    // Tells every linked user that the material changed. A user may unlink itself or others meanwhile.
    void NotifyUsers();

    void Notification(TComponent* AComponent, TOperation AOperation) override;

    // A factory that makes a TMat, given the source when TMat is constructible from it.
    template <class TMat> static TMaterialFactory MaterialFactory() {
        return [](TMaterialSource& ASource) -> std::unique_ptr<TMaterial> {
            if constexpr (std::is_constructible_v<TMat, TMaterialSource*>)
                return std::make_unique<TMat>(&ASource);
            else
                return std::make_unique<TMat>();
        };
    }

protected:
    // Makes the material through ACreateMaterial; raises Exception when there is no factory or it
    // makes no material.
    TMaterialSource(TComponent* AOwner, TMaterialFactory ACreateMaterial);

private:
    struct TUserLink {
        IMaterialSourceUser* User;
        TComponent* Component;
    };
    bool IsLinked(const IMaterialSourceUser* AUser) const;

    std::unique_ptr<TMaterial> FMaterial;
    std::vector<TUserLink> FUsers;
};

} // namespace velodra
