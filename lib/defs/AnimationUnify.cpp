// TAnimationDef::UnifyInterpolators: merges the position, rotation and scale tracks of each stage
// into one transformation track. An import aid with these rules:
//  - Tracks: position = the first point track on "Position.Point"; rotation = the first of a point
//    track on "RotationAngle.Point" (Euler degrees), a vector track on "RotationAngle.Vector" (its
//    point part as Euler degrees) or a quaternion track on "Quaternion"; scale = the first point
//    track on "Scale.Point". Stages whose reference is not a transform node, or that have none of
//    these tracks, stay as they are.
//  - Keys: one merged key at every time (in seconds) at which any of the tracks has a key; each track
//    is sampled there, before its first key with its first value and after its last with its last.
//    The merged track lasts as long as the longest of them and loops when any of them does.
//  - Euler angles turn into a rotation with the engine's conversion in the first order AOptions
//    holds (EulerXYZ when it holds none).
//  - Key matrix M = Scaling x Rotation x Translation. With AbsoluteKeyTransform the values are
//    absolute and a missing track takes its part from the node's Transform (the base B); without it
//    they are relative to the base: a missing track adds nothing and M := M x B. Then
//    InverseBaseTransform: M := M x inverse(B); EvaluateGlobalTransform: M := M x the global
//    transformation of the node's parent (a joint's Parent, else its owner node); InverseTransform:
//    M := inverse(M); finally ACallback may change M.
//  - EqualBaseTransformCheck: a stage whose merged keys all equal the base is left as it is.
//  - The merged tracks are replaced by the new one, id "<stage id>_transform_merged_<stage index>".
#include "defs/AnimationDefs.hpp"
#include "defs/SkeletonDefs.hpp"
#include "defs/TransformDef.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>
#include <cmath>

namespace velodra {

namespace {

// The engine's angles-to-rotation conversion: B(p1, p2, p3) = Ry(p3) x Rx(p2) x Rz(-p1) on angles
// brought into [0, 360) degrees; the orders pass (x, y, z), (y, x, z), (z, x, y), (z, y, x),
// (y, z, x), (x, z, y).
TMatrix3D EulerToMatrix(const TPoint3D& ADegrees, TUnifyOption AOrder) {
    auto radians = [](float a) { return DegToRad(a - 360.0f * std::floor(a / 360.0f)); };
    const float x = radians(ADegrees.X), y = radians(ADegrees.Y), z = radians(ADegrees.Z);
    auto build = [](float p1, float p2, float p3) {
        return TMatrix3D::CreateRotationY(p3) * TMatrix3D::CreateRotationX(p2) * TMatrix3D::CreateRotationZ(-p1);
    };
    switch (AOrder) {
    case TUnifyOption::EulerXYZ:
        return build(x, y, z);
    case TUnifyOption::EulerYXZ:
        return build(y, x, z);
    case TUnifyOption::EulerZXY:
        return build(z, x, y);
    case TUnifyOption::EulerZYX:
        return build(z, y, x);
    case TUnifyOption::EulerYZX:
        return build(y, z, x);
    case TUnifyOption::EulerXZY:
        return build(x, z, y);
    }
    return build(x, y, z);
}

TUnifyOption EulerOrder(TUnifyOptions AOptions) {
    for (int i = 0; i <= static_cast<int>(TUnifyOption::EulerXZY); ++i) {
        if (AOptions.Contains(static_cast<TUnifyOption>(i))) return static_cast<TUnifyOption>(i);
    }
    return TUnifyOption::EulerXYZ;
}

// A track's value at ASeconds, held at its ends.
template <class T> T Sample(const TInterpolatorDef<T>& ATrack, double ASeconds) {
    const std::int32_t count = ATrack.KeyCount();
    if (count == 0) return T{};
    const float t = ATrack.Duration > 0.0f ? static_cast<float>(ASeconds / ATrack.Duration) : 0.0f;
    if (t <= ATrack.Keys[0]->Key) return ATrack.Keys[0]->Value;
    if (t >= ATrack.Keys[count - 1]->Key) return ATrack.Keys[count - 1]->Value;
    float key = 0.0f;
    TInterpolationType kind = TInterpolationType::Linear;
    T value{};
    if (ATrack.ComputeInterpolatedKey(t, key, kind, value)) return value;
    return ATrack.Keys[count - 1]->Value;
}

struct TStageTracks {
    TPoint3DInterpolatorDef* Position = nullptr;
    TCustomInterpolatorDef* Rotation = nullptr;
    TPoint3DInterpolatorDef* Scale = nullptr;

    bool Empty() const { return !Position && !Rotation && !Scale; }
    std::vector<TCustomInterpolatorDef*> All() const {
        std::vector<TCustomInterpolatorDef*> all;
        for (TCustomInterpolatorDef* t :
             {static_cast<TCustomInterpolatorDef*>(Position), Rotation, static_cast<TCustomInterpolatorDef*>(Scale)}) {
            if (t) all.push_back(t);
        }
        return all;
    }
};

TStageTracks FindTracks(const TAnimationStageDef& AStage) {
    TStageTracks tracks;
    for (TCustomInterpolatorDef* inter : AStage.Interpolators) {
        auto* point = dynamic_cast<TPoint3DInterpolatorDef*>(inter);
        if (point && inter->Path == "Position.Point" && !tracks.Position)
            tracks.Position = point;
        else if (point && inter->Path == "Scale.Point" && !tracks.Scale)
            tracks.Scale = point;
        else if (!tracks.Rotation &&
                 ((point && inter->Path == "RotationAngle.Point") ||
                  (dynamic_cast<TVector3DInterpolatorDef*>(inter) && inter->Path == "RotationAngle.Vector") ||
                  (dynamic_cast<TQuaternion3DInterpolatorDef*>(inter) && inter->Path == "Quaternion"))) {
            tracks.Rotation = inter;
        }
    }
    return tracks;
}

TMatrix3D RotationAt(const TCustomInterpolatorDef& ATrack, double ASeconds, TUnifyOption AOrder) {
    if (const auto* angles = dynamic_cast<const TPoint3DInterpolatorDef*>(&ATrack)) {
        return EulerToMatrix(Sample(*angles, ASeconds), AOrder);
    }
    if (const auto* vector = dynamic_cast<const TVector3DInterpolatorDef*>(&ATrack)) {
        return EulerToMatrix(Sample(*vector, ASeconds).ToPoint3D(), AOrder);
    }
    return Sample(static_cast<const TQuaternion3DInterpolatorDef&>(ATrack), ASeconds).ToMatrix();
}

TMatrix3D ParentGlobal(const TTransformDef& ANode) {
    if (const auto* joint = dynamic_cast<const TJointDef*>(&ANode); joint && joint->Parent) {
        return joint->Parent->EvaluateGlobalTransformation();
    }
    const TTransformDef* owner = ANode.GetOwnerTransform();
    return owner ? owner->GetAbsoluteTransformation() : TMatrix3D();
}

bool SameMatrix(const TMatrix3D& A, const TMatrix3D& B) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(A(r, c) - B(r, c)) > 1e-6f) return false;
        }
    }
    return true;
}

} // namespace

void TAnimationDef::UnifyInterpolators(TUnifyOptions AOptions, const TUnifyCallback& ACallback) {
    if (!FStages) return;
    const TUnifyOption order = EulerOrder(AOptions);
    for (std::int32_t stageIndex = 0; stageIndex < FStages->Count(); ++stageIndex) {
        TAnimationStageDef* stage = FStages->Item(stageIndex);
        const auto* node = dynamic_cast<const TTransformDef*>(stage->Reference());
        const TStageTracks tracks = FindTracks(*stage);
        if (!node || tracks.Empty()) continue;

        const TKeyUnifyFlags flags = stage->KeyUnifyFlags;
        const bool absolute = flags.Contains(TKeyUnifyFlag::AbsoluteKeyTransform);
        const TMatrix3D base = node->Transform;
        const TPoint3D baseScale(base.Row(0).Length(), base.Row(1).Length(), base.Row(2).Length());
        TMatrix3D baseRotation = TMatrix3D::CreateScaling(baseScale).Inverse() * base;
        baseRotation(3, 0) = baseRotation(3, 1) = baseRotation(3, 2) = 0.0f;

        // Merged key times in seconds.
        double duration = 0.0;
        bool loop = false;
        std::vector<double> times;
        for (const TCustomInterpolatorDef* track : tracks.All()) {
            duration = std::max(duration, static_cast<double>(track->Duration));
            loop = loop || track->Loop;
            for (std::int32_t k = 0; k < track->KeyCount(); ++k) {
                const double seconds = static_cast<double>(track->KeyTime(k)) * track->Duration;
                if (std::isfinite(seconds)) times.push_back(seconds);
            }
        }
        std::sort(times.begin(), times.end());
        times.erase(
            std::unique(times.begin(), times.end(), [](double a, double b) { return std::fabs(a - b) <= 1e-6; }),
            times.end());
        if (times.empty()) continue;

        std::vector<std::pair<float, TMatrix3D>> keys;
        bool allBase = true;
        for (double seconds : times) {
            const TPoint3D translation =
                tracks.Position ? Sample(*tracks.Position, seconds) : (absolute ? base.Row(3) : TPoint3D::Zero());
            const TPoint3D scale =
                tracks.Scale ? Sample(*tracks.Scale, seconds) : (absolute ? baseScale : TPoint3D(1, 1, 1));
            const TMatrix3D rotation = tracks.Rotation ? RotationAt(*tracks.Rotation, seconds, order)
                                                       : (absolute ? baseRotation : TMatrix3D());
            TMatrix3D m = TMatrix3D::CreateScaling(scale) * rotation * TMatrix3D::CreateTranslation(translation);
            if (!absolute) m = m * base;
            allBase = allBase && SameMatrix(m, base);
            if (flags.Contains(TKeyUnifyFlag::InverseBaseTransform)) m = m * base.Inverse();
            if (flags.Contains(TKeyUnifyFlag::EvaluateGlobalTransform)) m = m * ParentGlobal(*node);
            if (flags.Contains(TKeyUnifyFlag::InverseTransform)) m = m.Inverse();
            const float time = duration > 0.0 ? static_cast<float>(seconds / duration) : 0.0f;
            if (ACallback) ACallback(stage, time, m);
            keys.emplace_back(time, m);
        }
        if (flags.Contains(TKeyUnifyFlag::EqualBaseTransformCheck) && allBase) continue;

        auto merged = std::make_unique<TTransformationInterpolatorDef>(stage);
        merged->Id = Format("%s_transform_merged_%d", stage->Id, stageIndex);
        merged->Duration = static_cast<float>(duration);
        merged->Loop = loop;
        merged->Path = "TransformMatrix";
        for (const auto& [time, matrix] : keys)
            merged->Keys.Add(new TInterpolatorKeyDef<TMatrix3D>(time, matrix, TInterpolationType::Linear));
        for (TCustomInterpolatorDef* track : tracks.All()) stage->Interpolators.Remove(track);
        stage->AddInterpolator(merged.release());
    }
}

} // namespace velodra
