/*
 * Tests the property registry and dotted property paths. TGadget and TBigGadget register one
 * property of each kind through RegisterProperties, using member functions or lambdas as
 * accessors. The tests check the kind and value kind inferred from each accessor type, inheritance
 * and redeclaration, conversions and rejected values on writes, and, on TControl3D, paths that
 * pass through named children and record members. Setters count their calls, so a test can tell
 * that a write went through the setter and that a rejected write did not.
 */
#include "platform/comp/ClassRegistration.hpp"
#include "platform/comp/PropertyPath.hpp"
#include "platform/scene/Control3D.hpp"

#include "MathExpect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velodra {

// A small class pair with a property of every kind; setters count their calls.
class TGadget : public TComponent {
    VELODRA_CLASS(TGadget, TComponent)
public:
    using TComponent::TComponent;
    // Each Add takes a name, a getter and a setter; a null setter makes the property read-only, as
    // the Label check shows.
    static void RegisterProperties(TPropertyRegistrar<TGadget>& R) {
        R.Add("Count", &TGadget::Count, &TGadget::SetCount);
        // A 16-bit field is reported as Int32, and values outside -32768..32767 are rejected when
        // written.
        R.Add("Small", [](TGadget& g) { return g.Small; }, [](TGadget& g, std::int16_t v) { g.Small = v; });
        R.Add("Ratio", [](TGadget& g) { return g.Ratio; }, [](TGadget& g, double v) { g.Ratio = v; });
        R.Add("Label", [](TGadget& g) { return g.Label; }, nullptr);
        R.Add("Origin", &TGadget::Origin, &TGadget::SetOrigin);
        // A quaternion is reported as a Vector3D value and is set from (x, y, z, w).
        R.Add("Turn", [](TGadget& g) { return g.Turn; }, [](TGadget& g, const TQuaternion3D& q) { g.Turn = q; });
        R.Add("Points", [](TGadget& g) { return g.Points; },
              [](TGadget& g, const std::vector<TPoint3D>& v) { g.Points = v; });
        // A getter that returns a pointer makes an Object property whose ObjectClass is
        // TPosition3D; reading it as a plain value throws.
        R.Add("Anchor", [](TGadget& g) { return &g.Anchor; }, nullptr);
        R.Add("Partner", [](TGadget& g) { return g.Partner; }, [](TGadget& g, TGadget* p) { g.Partner = p; });
    }

    std::int32_t Count() const { return FCount; }
    // Counting here lets the tests show which writes reached the setter and which were refused
    // before it.
    void SetCount(std::int32_t AValue) {
        FCount = AValue;
        ++SetterCalls;
    }
    const TPoint3D& Origin() const { return FOrigin; }
    void SetOrigin(const TPoint3D& AValue) {
        FOrigin = AValue;
        ++SetterCalls;
    }

    std::int16_t Small = 0;
    double Ratio = 0;
    std::string Label = "fixed";
    TQuaternion3D Turn;
    std::vector<TPoint3D> Points;
    TPosition3D Anchor;
    TGadget* Partner = nullptr;
    int SetterCalls = 0;

private:
    std::int32_t FCount = 0;
    TPoint3D FOrigin;
};

// Adds a property and redeclares one of its parent.
class TBigGadget : public TGadget {
    VELODRA_CLASS(TBigGadget, TGadget)
public:
    using TGadget::TGadget;
    static void RegisterProperties(TPropertyRegistrar<TBigGadget>& R) {
        R.Add("Extra", [](TBigGadget& g) { return g.Extra; }, [](TBigGadget& g, bool v) { g.Extra = v; });
        // Redeclares Label with the suffix "!"; the subclass's getter replaces the parent's in the
        // same slot of the list.
        R.Add("Label", [](TBigGadget& g) { return g.Label + "!"; }, nullptr);
    }
    bool Extra = false;
};

VELODRA_IMPLEMENT_CLASS(TGadget, "Tests.Gadgets")
VELODRA_IMPLEMENT_CLASS(TBigGadget, "Tests.Gadgets")

namespace {

using test::MatrixNear;
using test::PointNear;

TEST(PropertyRegistry, KindsFollowTheAccessorTypesAndSubclassesInherit) {
    struct Case {
        const char* Name;
        TPropertyKind Kind;
        TValueKind ValueKind;
    };
    // "Tag" is not registered here, so it comes from TComponent, as the name list at the end of
    // this test, which starts with Name and Tag, shows.
    const Case cases[] = {
        {"Count", TPropertyKind::Scalar, TValueKind::Int32},    {"Small", TPropertyKind::Scalar, TValueKind::Int32},
        {"Ratio", TPropertyKind::Scalar, TValueKind::Float},    {"Label", TPropertyKind::Scalar, TValueKind::String},
        {"Origin", TPropertyKind::Record, TValueKind::Point3D}, {"Turn", TPropertyKind::Record, TValueKind::Vector3D},
        {"Points", TPropertyKind::DynArray, TValueKind::Point3D}, {"Anchor", TPropertyKind::Object, TValueKind::Empty},
        {"Tag", TPropertyKind::Scalar, TValueKind::Int64},      {"Extra", TPropertyKind::Scalar, TValueKind::Boolean},
    };
    const TMetaClass& big = TBigGadget::StaticClass();
    for (const Case& c : cases) {
        const TPropertyInfo* p = big.FindProperty(c.Name);
        ASSERT_NE(p, nullptr) << c.Name;
        EXPECT_EQ(p->Kind(), c.Kind) << c.Name;
        EXPECT_EQ(p->ValueKind(), c.ValueKind) << c.Name;
    }
    EXPECT_EQ(TGadget::StaticClass().FindProperty("Extra"), nullptr);
    EXPECT_EQ(big.FindProperty("count"), nullptr); // names are exact
    EXPECT_EQ(big.FindProperty("Anchor")->ObjectClass(), &TPosition3D::StaticClass());
    EXPECT_FALSE(big.FindProperty("Label")->IsWritable());

    // The redeclared Label is the subclass's, listed once where the parent put it.
    TBigGadget g(nullptr);
    EXPECT_EQ(big.FindProperty("Label")->GetValue(g).AsString(), "fixed!");
    std::vector<std::string> names;
    for (const TPropertyInfo* p : big.Properties()) names.push_back(p->Name());
    // Inherited properties come first and in registration order; the redeclared Label stays where
    // TGadget put it, not after Extra.
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "Tag", "Count", "Small", "Ratio", "Label", "Origin", "Turn",
                                               "Points", "Anchor", "Partner", "Extra"}));
}

TEST(PropertyRegistry, WritesGoThroughTheSettersAndBadValuesChangeNothing) {
    TGadget g(nullptr);
    const TMetaClass& cls = TGadget::StaticClass();
    // The 64-bit value 42 fits the Int32 property, so it is accepted through SetCount.
    cls.FindProperty("Count")->SetValue(g, TValue(std::int64_t{42}));
    cls.FindProperty("Origin")->SetValue(g, TValue(TPoint3D(1, 2, 3)));
    EXPECT_EQ(g.SetterCalls, 2);
    EXPECT_EQ(g.Count(), 42);
    EXPECT_EQ(cls.FindProperty("Origin")->GetValue(g).AsType<TPoint3D>(), TPoint3D(1, 2, 3));
    cls.FindProperty("Ratio")->SetValue(g, TValue(std::int32_t{3})); // an integer reads as a float
    EXPECT_EQ(g.Ratio, 3.0);

    // A float cannot become a point, a string cannot become an integer, 40000 is too large for 16
    // bits, Label has no setter, and the Anchor object cannot be read as a plain value. None of
    // these writes reaches a setter, so the count stays at 2 and Small stays 0.
    EXPECT_THROW(cls.FindProperty("Origin")->SetValue(g, TValue(1.5)), EInvalidCast);
    EXPECT_THROW(cls.FindProperty("Count")->SetValue(g, TValue("seven")), EInvalidCast);
    EXPECT_THROW(cls.FindProperty("Small")->SetValue(g, TValue(std::int32_t{40000})), EArgumentOutOfRangeException);
    EXPECT_THROW(cls.FindProperty("Label")->SetValue(g, TValue("other")), Exception);
    EXPECT_THROW(cls.FindProperty("Anchor")->GetValue(g), Exception);
    EXPECT_EQ(g.SetterCalls, 2);
    EXPECT_EQ(g.Small, 0);

    // A property used on an instance of another class.
    TComponent stranger(nullptr);
    // The stranger is a TComponent, not a TGadget, so the property refuses it.
    EXPECT_THROW(cls.FindProperty("Count")->GetValue(stranger), EInvalidCast);

    // Quaternions travel as (x, y, z, w); arrays and objects through their own accessors.
    cls.FindProperty("Turn")->SetValue(g, TValue(TVector3D(0, 0, 1, 0)));
    EXPECT_EQ(g.Turn, TQuaternion3D(0, 0, 1, 0));
    const TPropertyInfo* points = cls.FindProperty("Points");
    points->SetArray<TPoint3D>(g, {{1, 1, 1}, {2, 2, 2}});
    EXPECT_EQ(points->GetArray<TPoint3D>(g).size(), 2u);
    // Asking for elements of the wrong type throws instead of converting.
    EXPECT_THROW(points->GetArray<float>(g), EInvalidCast);
    const TPropertyInfo* partner = cls.FindProperty("Partner");
    TGadget other(nullptr);
    partner->SetObject(g, &other);
    EXPECT_EQ(partner->GetObject(g), &other);
    // Partner takes only TGadget objects, and after a refused object the earlier partner stays.
    EXPECT_THROW(partner->SetObject(g, &stranger), EInvalidCast);
    EXPECT_EQ(g.Partner, &other);
}

class PropertyPathTest : public testing::Test {
protected:
    // Bone is named Bone1 and hung under Root, so paths from Root can pass through it.
    PropertyPathTest() {
        Bone.SetName("Bone1");
        Bone.SetParent(&Root);
    }
    TControl3D Root{nullptr};
    TControl3D Bone{nullptr};
};

TEST_F(PropertyPathTest, PointPathsWriteThroughTheChangeEvents) {
    SetPropertyValue(Bone, "Position.Point", TValue(TPoint3D(0, -0.75f, 0)));
    EXPECT_EQ(Bone.Position().Point(), TPoint3D(0, -0.75f, 0));
    // Row 3 of the local matrix holds the translation, so the change event must have rebuilt it.
    EXPECT_TRUE(PointNear(Bone.LocalMatrix().Row(3), {0, -0.75f, 0})); // the matrix followed

    SetPropertyValue(Bone, "RotationAngle.Point", TValue(TPoint3D(0, 90, 0)));
    // The new matrix is the Y rotation followed by the translation already set.
    EXPECT_TRUE(MatrixNear(Bone.LocalMatrix(), TMatrix3D::CreateRotationY(DegToRad(90)) *
                                                   TMatrix3D::CreateTranslation({0, -0.75f, 0})));

    SetPropertyValue(Bone, "Position.X", TValue(2.0));
    EXPECT_TRUE(PointNear(Bone.LocalMatrix().Row(3), {2, -0.75f, 0}));
    SetPropertyValue(Bone, "Scale.Vector", TValue(TVector3D(4, 4, 4, 2)));
    // The vector (4,4,4,2) is divided by w, giving the point (2,2,2).
    EXPECT_EQ(Bone.Scale().Point(), TPoint3D(2, 2, 2));
    EXPECT_EQ(GetPropertyValue(Bone, "RotationAngle.Y").AsFloat(), 90.0);
}

TEST_F(PropertyPathTest, ChildNamesResolveWithoutRegardToCase) {
    // The lower-case "bone1" still finds Bone1, and the remainder of the path is resolved on it.
    const TPropertyTarget target = ResolvePropertyPath(Root, "bone1.Width");
    ASSERT_TRUE(target);
    EXPECT_EQ(target.Instance, &Bone);
    EXPECT_EQ(target.Via, &Bone) << "the path belongs to the child it went through";
    // A path on Root's own property passes through no child, so Via is null.
    EXPECT_EQ(ResolvePropertyPath(Root, "Position.Point").Via, nullptr);
    EXPECT_EQ(ResolvePropertyPath(Root, "bone1.Position.Point").Via, &Bone);
    // The resolved target writes on its own, with no second lookup.
    target.SetValue(TValue(3.0f));
    EXPECT_EQ(Bone.Width(), 3.0f);

    SetPropertyValue(Root, "BONE1.Position.Point", TValue(TPoint3D(1, 2, 3)));
    EXPECT_EQ(Bone.Position().Point(), TPoint3D(1, 2, 3));
    EXPECT_EQ(Root.Position().Point(), TPoint3D(0, 0, 0));
}

TEST_F(PropertyPathTest, PathsThatDoNotResolveFailWithoutSideEffects) {
    // Among these are empty segments, a missing member (Position.W), a child that does not exist,
    // a member of a non-record property (Width.X), and a path that names only the child object.
    for (const char* path : {"", "Nothing", ".X", "Position.", "Position..X", "Position.W", "Bone2.Width",
                             "Foo.Position.Point", "Width.X", "Bone1"}) {
        EXPECT_FALSE(ResolvePropertyPath(Root, path)) << path;
    }
    EXPECT_THROW(SetPropertyValue(Root, "Foo.Position.Point", TValue(TPoint3D(1, 1, 1))), Exception);
    EXPECT_EQ(Root.Position().Point(), TPoint3D(0, 0, 0));
    // 2 is outside the range of Projection, while 1 is pjScreen.
    EXPECT_THROW(SetPropertyValue(Root, "Projection", TValue(std::int32_t{2})), EArgumentOutOfRangeException);
    SetPropertyValue(Root, "Projection", TValue(std::int32_t{1}));
    EXPECT_EQ(Root.Projection(), TProjection::pjScreen);
}

} // namespace
} // namespace velodra
