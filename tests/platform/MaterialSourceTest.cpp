// Material sources: the material exists from construction (also for subclasses and for sources the
// class registry builds), its changes reach the source's users, and users or sources that go away
// leave no dangling links.
#include "platform/comp/ClassRegistration.hpp"
#include "platform/context/MaterialSource.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velodra {
namespace {

class TPlainMaterial : public TMaterial {
    VELODRA_CLASS(TPlainMaterial, TMaterial)
public:
    TPlainMaterial() = default;
};

// A material that knows its source at construction and counts the change hook.
class TTrackedMaterial : public TPlainMaterial {
    VELODRA_CLASS(TTrackedMaterial, TPlainMaterial)
public:
    explicit TTrackedMaterial(TMaterialSource* ASource) : CreatedBy(ASource) {}
    TMaterialSource* CreatedBy;
    int Rebuilds = 0;

protected:
    void DoChange() override {
        ++Rebuilds;
        inherited::DoChange();
    }
};

class TPlainSource : public TMaterialSource {
    VELODRA_CLASS(TPlainSource, TMaterialSource)
public:
    explicit TPlainSource(TComponent* AOwner) : TPlainSource(AOwner, MaterialFactory<TPlainMaterial>()) {}

protected:
    TPlainSource(TComponent* AOwner, TMaterialFactory AFactory) : TMaterialSource(AOwner, AFactory) {
        // The material is there for the subclass's constructor body.
        MaterialSeenInConstructor = Material() != nullptr;
    }

public:
    bool MaterialSeenInConstructor = false;
};

// A subclass that draws with another material: it hands its own factory up the chain.
class TTrackedSource : public TPlainSource {
    VELODRA_CLASS(TTrackedSource, TPlainSource)
public:
    explicit TTrackedSource(TComponent* AOwner) : TPlainSource(AOwner, MaterialFactory<TTrackedMaterial>()) {}
    TTrackedMaterial& Tracked() const { return static_cast<TTrackedMaterial&>(*Material()); }
};

class TNoMaterialSource : public TMaterialSource {
public:
    explicit TNoMaterialSource(TComponent* AOwner) : TMaterialSource(AOwner, nullptr) {}
};

VELODRA_IMPLEMENT_CLASS(TPlainMaterial, "Tests.Materials")
VELODRA_IMPLEMENT_CLASS(TTrackedMaterial, "Tests.Materials")
VELODRA_IMPLEMENT_CLASS(TPlainSource, "Tests.Materials")
VELODRA_IMPLEMENT_CLASS(TTrackedSource, "Tests.Materials")

// A user that records what its source tells it; optionally a component (a mesh, say).
class TUser : public IMaterialSourceUser {
public:
    std::vector<TMaterialSource*> Changes;
    std::vector<TMaterialSource*> Destroyed;
    void MaterialChanged(TMaterialSource& ASource) override { Changes.push_back(&ASource); }
    void MaterialSourceDestroyed(TMaterialSource* ASource) override { Destroyed.push_back(ASource); }
};

class TUserComponent : public TComponent, public TUser {
public:
    using TComponent::TComponent;
};

TEST(MaterialSource, OwnsTheMaterialItsClassMakesFromConstructionOn) {
    TComponent owner(nullptr);
    auto* plain = new TPlainSource(&owner);
    auto* tracked = new TTrackedSource(&owner);
    // Built through the class registry, as a stored description is read.
    auto* registered = static_cast<TTrackedSource*>(TTrackedSource::StaticClass().CreateInstance(&owner));

    EXPECT_TRUE(plain->Material()->Is<TPlainMaterial>());
    EXPECT_FALSE(plain->Material()->Is<TTrackedMaterial>());
    for (TTrackedSource* source : {tracked, registered}) {
        ASSERT_TRUE(source->Material()->Is<TTrackedMaterial>());
        EXPECT_EQ(source->Tracked().CreatedBy, source);
        EXPECT_TRUE(source->MaterialSeenInConstructor);
    }
    EXPECT_EQ(plain->Material()->Source(), plain);
    EXPECT_EQ(TMaterialSource::ValidMaterial(tracked), tracked->Material());
    EXPECT_EQ(TMaterialSource::ValidMaterial(nullptr), nullptr);
    EXPECT_EQ(owner.ComponentCount(), 3);

    EXPECT_THROW(TNoMaterialSource(nullptr), Exception);
    // A material made on its own has no source to tell.
    TPlainMaterial alone;
    EXPECT_EQ(alone.Source(), nullptr);
    alone.Change();
}

TEST(MaterialSource, ChangesOfTheMaterialReachEveryUserOnce) {
    TUser first, second; // users outlive the source: it tells them when it goes
    TTrackedSource source(nullptr);
    source.AddUser(&first);
    source.AddUser(&second);
    source.AddUser(&first); // linked once only
    EXPECT_EQ(source.UserCount(), 2);

    source.Material()->Change();
    EXPECT_EQ(source.Tracked().Rebuilds, 1);
    EXPECT_EQ(first.Changes, std::vector<TMaterialSource*>{&source});
    EXPECT_EQ(second.Changes, std::vector<TMaterialSource*>{&source});

    source.RemoveUser(&first);
    source.Material()->Change();
    EXPECT_EQ(first.Changes.size(), 1u);
    EXPECT_EQ(second.Changes.size(), 2u);
}

TEST(MaterialSource, AUserMayUnlinkOthersWhileBeingTold) {
    struct TUnlinker : TUser {
        TMaterialSource* Source = nullptr;
        TUser* Other = nullptr;
        void MaterialChanged(TMaterialSource& ASource) override {
            TUser::MaterialChanged(ASource);
            Source->RemoveUser(this);
            Source->RemoveUser(Other);
        }
    };
    TUser other;
    TUnlinker unlinker;
    TPlainSource source(nullptr);
    unlinker.Source = &source;
    unlinker.Other = &other;
    source.AddUser(&unlinker);
    source.AddUser(&other);

    source.NotifyUsers();
    EXPECT_EQ(unlinker.Changes.size(), 1u);
    EXPECT_TRUE(other.Changes.empty());
    EXPECT_EQ(source.UserCount(), 0);
}

TEST(MaterialSource, LinksEndWithTheUserComponentOrTheSource) {
    TUser plainUser;
    auto* source = new TPlainSource(nullptr);
    auto* mesh = new TUserComponent(nullptr);
    source->AddUser(mesh, mesh);
    source->AddUser(&plainUser);

    delete mesh; // a deleted mesh leaves the source's users
    EXPECT_EQ(source->UserCount(), 1);
    source->NotifyUsers();
    EXPECT_EQ(plainUser.Changes.size(), 1u);

    TUserComponent survivor(nullptr);
    source->AddUser(&survivor, &survivor);
    delete source;
    EXPECT_EQ(plainUser.Destroyed, std::vector<TMaterialSource*>{source});
    EXPECT_EQ(survivor.Destroyed, std::vector<TMaterialSource*>{source});
}

} // namespace
} // namespace velodra
