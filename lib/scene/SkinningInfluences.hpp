#pragma once
// The flat influence arrays a skinning job reads, built once from a mesh's vertex-joints list: the
// armature resolves every joint definition to the index of its matrix here, so that no map is
// searched per vertex and frame.
#include "scene/SkinningJob.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace velodra {

class TJointDef;
class TVertexBuffer;
class TVertexJointsList;

struct TSkinningInfluences {
    std::int32_t VertexCount = 0;
    // Slots per vertex: the largest joint count of the list; shorter vertices are padded with
    // empty entries of weight 0.
    std::int32_t Stride = 0;
    std::vector<std::int32_t> JointIndices;
    std::vector<float> Weights;
    // Bind positions packed three floats per vertex.
    std::vector<float> BindPositions;
    // Bind normals, tangents and binormals, packed likewise; empty where the mesh has none.
    std::vector<float> BindNormals, BindTangents, BindBinormals;

    // Points AJob's vertex count, influences and bind positions (and directions) at these arrays.
    void ApplyTo(TSkinningJob& AJob) const;
    // Takes the bind directions of the first VertexCount vertices of ABindVertices (the mesh
    // definition's, which skinning never writes), those it has.
    void CaptureBindDirections(const TVertexBuffer& ABindVertices);
};

// Maps a joint definition to its matrix index, or TSkinningJob::EmptyJoint for an empty map entry;
// a joint missing from the map raises (EKeyNotFound).
using TJointIndexResolver = std::function<std::int32_t(const TJointDef*)>;

// One record per vertex of AList, in order. A record with more than 16 joints raises the message of
// a seventeenth joint added to a vertex.
TSkinningInfluences BuildSkinningInfluences(const TVertexJointsList& AList, const TJointIndexResolver& AJointIndex);

} // namespace velodra
