/*
 * Registers the six key classes and the six key animation classes under "Velodra.Animation" and
 * implements the overrides that need the joint type. The vector and quaternion animations name a
 * start-value property only for skinned joints, and the transformation animation multiplies its
 * stored key values by a matrix.
 */
#include "scene/KeyAnimations.hpp"

#include "platform/comp/ClassRegistration.hpp"
#include "scene/Joint.hpp"

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TPoint3DKey, "Velodra.Animation")
VELODRA_IMPLEMENT_CLASS(TVector3DKey, "Velodra.Animation")
VELODRA_IMPLEMENT_CLASS(TQuaternion3DKey, "Velodra.Animation")
VELODRA_IMPLEMENT_CLASS(TTransformationKey, "Velodra.Animation")
VELODRA_IMPLEMENT_CLASS(TCoordinateKey, "Velodra.Animation")
VELODRA_IMPLEMENT_CLASS(TMorphWeightsKey, "Velodra.Animation")

VELODRA_IMPLEMENT_CLASS(TPoint3DKeyAnimation, "Velodra.Animation")
VELODRA_IMPLEMENT_CLASS(TVector3DKeyAnimation, "Velodra.Animation")
VELODRA_IMPLEMENT_CLASS(TQuaternion3DKeyAnimation, "Velodra.Animation")
VELODRA_IMPLEMENT_CLASS(TTransformationKeyAnimation, "Velodra.Animation")
VELODRA_IMPLEMENT_CLASS(TCoordinateKeyAnimation, "Velodra.Animation")
VELODRA_IMPLEMENT_CLASS(TMorphWeightsKeyAnimation, "Velodra.Animation")

namespace {

// True only for a joint whose Skinned flag is set. Any other component, unskinned joints included,
// gives false, so both StartValueProperty overrides return nullptr for it.
bool IsSkinnedJoint(const TComponent& AComponent) {
    const auto* joint = dynamic_cast<const TVelodraJoint*>(&AComponent);
    return joint && joint->Skinned;
}

} // namespace

const char* TVector3DKeyAnimation::StartValueProperty(const TComponent& ATarget) const {
    return IsSkinnedJoint(ATarget) ? "Rotation" : nullptr;
}

const char* TQuaternion3DKeyAnimation::StartValueProperty(const TComponent& ATarget) const {
    return IsSkinnedJoint(ATarget) ? "Quaternion" : nullptr;
}

// The matrix goes on the right: each stored value V becomes V x AMatrix, in place. The nullptr
// default entry is included, so targets without their own entry read the transformed default.
void TTransformationKeyAnimation::Transform(const TMatrix3D& AMatrix) {
    for (int i = 0; i < Keys().Count(); ++i) {
        // The static cast holds because the constructor makes TTransformationKey the key list's
        // item class.
        for (auto& [target, value] : static_cast<TTransformationKey&>(Keys().Items(i)).Value) value = value * AMatrix;
    }
}

} // namespace velodra
