/*
 * Builds the flat influence arrays a skinning job reads from a vertex-joints list, and points a
 * job at them. BuildSkinningInfluences first scans every record to find the widest joint count,
 * which becomes the stride. It then fills indices and weights, padding short vertices with
 * EmptyJoint and weight 0, and packs the bind positions. CaptureBindDirections optionally adds
 * bind normals, tangents and binormals from a vertex buffer. ApplyTo hands out the vectors' data
 * pointers, so the arrays must outlive the job and must not be resized after it is called.
 */
#include "scene/SkinningInfluences.hpp"

#include "defs/SkeletonDefs.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/gfx/VertexBuffer.hpp"

#include <algorithm>

namespace velodra {

void TSkinningInfluences::ApplyTo(TSkinningJob& AJob) const {
    AJob.VertexCount = VertexCount;
    AJob.InfluenceStride = Stride;
    AJob.JointIndices = JointIndices.data();
    AJob.Weights = Weights.data();
    AJob.BindPositions = BindPositions.data();
    AJob.BindStride = 3 * sizeof(float);
    // An empty stream leaves Bind null, so the job skips it. ApplyTo sets no Output pointer, and
    // the caller must supply one for each stream that has Bind, or StructureError rejects the job.
    AJob.Normals.Bind = BindNormals.empty() ? nullptr : BindNormals.data();
    AJob.Tangents.Bind = BindTangents.empty() ? nullptr : BindTangents.data();
    AJob.Binormals.Bind = BindBinormals.empty() ? nullptr : BindBinormals.data();
}

void TSkinningInfluences::CaptureBindDirections(const TVertexBuffer& ABindVertices) {
    using TGetter = TPoint3D (TVertexBuffer::*)(std::int64_t) const;
    const auto capture = [&](TVertexFormat AElement, TGetter AGet, std::vector<float>& AInto) {
        AInto.clear();
        // A stream the buffer lacks, or a buffer shorter than VertexCount, leaves the vector
        // cleared, so ApplyTo passes null rather than stale directions.
        if (!ABindVertices.HasElement(AElement) || ABindVertices.Length() < VertexCount) return;
        AInto.reserve(static_cast<std::size_t>(VertexCount) * 3);
        for (std::int32_t v = 0; v < VertexCount; ++v) {
            const TPoint3D d = (ABindVertices.*AGet)(v);
            AInto.insert(AInto.end(), {d.X, d.Y, d.Z});
        }
    };
    capture(TVertexFormat::Normal, &TVertexBuffer::Normal, BindNormals);
    capture(TVertexFormat::Tangent, &TVertexBuffer::Tangent, BindTangents);
    capture(TVertexFormat::BiNormal, &TVertexBuffer::BiNormal, BindBinormals);
}

TSkinningInfluences BuildSkinningInfluences(const TVertexJointsList& AList, const TJointIndexResolver& AJointIndex) {
    TSkinningInfluences result;
    result.VertexCount = AList.Count();
    for (std::int32_t v = 0; v < AList.Count(); ++v) {
        const std::int32_t count = AList.GetItem(v).JointsCount;
        // A record written whole (SetItem) can claim more joints than a vertex holds.
        if (count > TSkinningJob::MaxInfluences) throw Exception(TVertexJoints::TooManyJointsMessage);
        // Example: joint counts 2, 4 and 1 give Stride 4 and 12 entries; vertex 2 fills entry 8,
        // and entries 9 to 11 stay EmptyJoint with weight 0.
        result.Stride = std::max(result.Stride, count);
    }
    // If every record has no joints, Stride stays 0 and both arrays are empty; the job then moves
    // no vertex by any joint.
    const auto entries = static_cast<std::size_t>(result.VertexCount) * static_cast<std::size_t>(result.Stride);
    result.JointIndices.assign(entries, TSkinningJob::EmptyJoint);
    result.Weights.assign(entries, 0.0f);
    result.BindPositions.reserve(static_cast<std::size_t>(result.VertexCount) * 3);
    for (std::int32_t v = 0; v < AList.Count(); ++v) {
        const TVertexJoints& record = AList.GetItem(v);
        const std::size_t first = static_cast<std::size_t>(v) * static_cast<std::size_t>(result.Stride);
        for (std::size_t k = 0; k < record.JointsCount; ++k) {
            result.JointIndices[first + k] = AJointIndex(record.JointsArray[k]);
            result.Weights[first + k] = record.WeightsArray[k];
        }
        result.BindPositions.insert(result.BindPositions.end(), {record.Position.X, record.Position.Y, record.Position.Z});
    }
    return result;
}

} // namespace velodra
