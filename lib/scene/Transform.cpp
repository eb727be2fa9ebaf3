/*
 * Implements the transform control's registered properties, its rotation accessors and its
 * definition round trip. The orientation is held as RotationAngle, and Rotation rebuilds a
 * quaternion from it on every read. SetRotation stores the quaternion, copies its angles into
 * RotationAngle and rebuilds the local matrix. LoadFromDefinition sets the local matrix first and
 * then walks DefKeys, so setters that raise change events act on top of that matrix.
 * StoreToDefinition writes the matrix, a marker key and every DefKeys entry, and that marker makes
 * a later load restore RotationAngle instead of turning by it.
 */
#include "scene/Transform.hpp"

#include "defs/TransformDef.hpp"
#include "platform/comp/ClassRegistration.hpp"
#include "platform/comp/PropertyPath.hpp"
#include "scene/EulerAngles.hpp"
#include "scene/LocalMatrix.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TVelodraTransform, "Velodra.Transform")

namespace {

// The definition keys of a transform's settings, in the order they are applied and stored, with
// the property each one is written through.
struct TDefKey {
    const char* Key;
    const char* Path;
};

// Key and Path differ only for Position, Scale and RotationAngle, which are written through their
// Point sub-property. Loading and storing walk this one table, so a row added here is both read
// and written.
constexpr TDefKey DefKeys[] = {
    {"FrustumCullingCheck", "FrustumCullingCheck"},
    {"HitTest", "HitTest"},
    {"Locked", "Locked"},
    {"Opaque", "Opaque"},
    {"Opacity", "Opacity"},
    {"VisibleContextMenu", "VisibleContextMenu"},
    {"TwoSide", "TwoSide"},
    {"Visible", "Visible"},
    {"ZWrite", "ZWrite"},
    {"Projection", "Projection"},
    {"Cursor", "Cursor"},
    {"DragMode", "DragMode"},
    {"Position", "Position.Point"},
    {"Scale", "Scale.Point"},
    {"RotationAngle", "RotationAngle.Point"},
    {"Width", "Width"},
    {"Height", "Height"},
    {"Depth", "Depth"},
};

// ApplyDefProperties tests only whether this key is present; the value stored under it is never
// compared.
constexpr const char* StoredByControlKey = "ExtendedClassName";

} // namespace

void TVelodraTransform::RegisterProperties(TPropertyRegistrar<TVelodraTransform>& R) {
    R.Add("Rotation", &TVelodraTransform::Rotation, &TVelodraTransform::SetRotation);
    R.Add("Angles", &TVelodraTransform::Angles, &TVelodraTransform::SetAngles);
    R.Add("TransformMatrix", &TVelodraTransform::TransformMatrix,
          [](TVelodraTransform& c, const TMatrix3D& m) { c.SetLocalTransformMatrix(m); });
    // The orientation itself (Rotation reads it back through the angles): what quaternion key
    // animations write by default.
    R.Add("Quaternion", [](const TVelodraTransform& c) { return c.Quaternion(); },
          [](TVelodraTransform& c, const TQuaternion3D& q) { c.SetRotation(TVector3D(q.X, q.Y, q.Z, q.W)); });
}

TVelodraTransform::TVelodraTransform(TComponent* AOwner) : TVelodraControl(AOwner) { SetHitTest(false); }

TVector3D TVelodraTransform::Rotation() const {
    // Nothing is cached: the quaternion is rebuilt from RotationAngle on each read.
    const TQuaternion3D q = EulerAnglesToQuaternion(RotationAngle().Point());
    return {q.X, q.Y, q.Z, q.W};
}

void TVelodraTransform::SetRotation(const TVector3D& AValue) {
    const TQuaternion3D q(AValue.X, AValue.Y, AValue.Z, AValue.W);
    SetQuaternion(q);
    // Set without the change event, which would otherwise turn the control by the difference on
    // top of the quaternion just set.
    RotationAngle().SetPointNoChange(QuaternionToEulerAngles(q));
    SetSavedRotationAngle(TPoint3D::Zero());
    RebuildLocalMatrix();
}

void TVelodraTransform::SetLocalTransformMatrix(const TMatrix3D& AMatrix) { ApplyLocalTransformMatrix(*this, AMatrix); }

void TVelodraTransform::SetLocalMatrixFromDef(const TMatrix3D& AMatrix, bool ATakePosition, bool ATakeScale,
                                              bool ATakeRotation, bool ARepaint) {
    ApplyLocalMatrixFromDef(*this, AMatrix, ATakePosition, ATakeScale, ATakeRotation, ARepaint);
}

void TVelodraTransform::RebuildLocalMatrix() { velodra::RebuildLocalMatrix(*this); }

void TVelodraTransform::LoadFromDefinition(TCustomDef* ADef) {
    auto* def = dynamic_cast<TTransformDef*>(ADef);
    // Thrown before Def or the matrix is touched.
    if (!def) throw Exception("unexpected definition - no transformdef submitted");
    Def = def;
    // The matrix comes first because Position, Scale and RotationAngle from the properties then
    // change what it set.
    SetLocalTransformMatrix(def->Transform);
    ApplyDefProperties(def);
}

void TVelodraTransform::ApplyDefProperties(TCustomDef* ADef) {
    const auto* def = dynamic_cast<const TTransformDef*>(ADef);
    // Unlike LoadFromDefinition, any other definition type is ignored without error.
    if (!def) return;
    const TProperties& properties = def->Properties;
    const bool storedByControl = properties.ContainsKey(StoredByControlKey);
    TValue value;
    for (const TDefKey& key : DefKeys) {
        if (!properties.TryGetValue(key.Key, value)) continue;
        if (storedByControl && std::string_view(key.Key) == "RotationAngle") {
            // The stored matrix already holds this rotation: turning by it again would double it.
            const TPoint3D angles = value.AsType<TPoint3D>();
            RotationAngle().SetPointNoChange(angles);
            // The saved angles take the same stored value here, whereas SetRotation zeroes them.
            SetSavedRotationAngle(angles);
            continue;
        }
        SetPropertyValue(*this, key.Path, value);
    }
}

void TVelodraTransform::StoreToDefinition(TCustomDef* ADef) {
    auto* def = dynamic_cast<TTransformDef*>(ADef);
    if (!def) return;
    def->Transform = LocalMatrix();
    // Written on every store, so each definition stored here carries the marker.
    def->Properties.Set(StoredByControlKey, QualifiedClassName());
    for (const TDefKey& key : DefKeys) def->Properties.Set(key.Key, GetPropertyValue(*this, key.Path));
}

} // namespace velodra
