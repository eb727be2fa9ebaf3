/*
 * Checks, sizes and converts morph targets to and from the document form. DisplacementArrays lists
 * the three per-target float arrays by member pointer, so Check, GetSize, ToJSON and FromJSON each
 * handle Positions, Normals and Tangents in one loop, using the same names as document keys and in
 * messages. FromJSON clears the object, reads weights and targets while checking each array's
 * length against the vertex count before reading it, then runs Check for the remaining rules such
 * as ascending vertices and the weight count.
 */
#include "defs/MorphTargets.hpp"

#include "defs/DefJson.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"
#include "platform/json/JsonNumberReader.hpp"

#include <cmath>
#include <iterator>

namespace velodra {

namespace {

struct TDisplacementArray {
    const char* Name;
    std::vector<float> TMorphTargetDef::*Values;
};
constexpr TDisplacementArray DisplacementArrays[] = {{"Positions", &TMorphTargetDef::Positions},
                                                     {"Normals", &TMorphTargetDef::Normals},
                                                     {"Tangents", &TMorphTargetDef::Tangents}};

// Gives e.g. mesh "Body" morph target 2 ("Smile"); the name part is left out for unnamed targets.
std::string TargetPart(const std::string& AMesh, std::size_t AIndex, const TMorphTargetDef& ATarget) {
    return ATarget.Name.empty() ? Format("mesh \"%s\" morph target %d", AMesh, AIndex)
                                : Format("mesh \"%s\" morph target %d (\"%s\")", AMesh, AIndex, ATarget.Name);
}

// Every item a finite number; nothing is allocated before the array has shown it holds them.
std::vector<float> ReadFloats(const TJSONValue& AArray, const std::string& AWhere, const char* AName) {
    std::vector<float> values;
    // Reserving by the array's count is bounded by what the document itself holds.
    values.reserve(AArray.Count());
    TJSONNumberReader reader(AArray);
    while (!reader.AtEnd()) {
        const std::optional<float> value = reader.NextFloat();
        if (!value || !std::isfinite(*value))
            throw Exception(Format("%s: \"%s\" item %d is not a finite number", AWhere, AName, values.size()));
        values.push_back(*value);
    }
    return values;
}

} // namespace

void TMorphTargets::Check(std::int64_t AVertexCount, const std::string& AMesh) const {
    // Fewer weights than targets is allowed; more is an error, e.g. 3 weights for 2 targets.
    if (DefaultWeights.size() > Targets.size())
        throw Exception(Format("mesh \"%s\": %d morph weights for %d morph targets", AMesh, DefaultWeights.size(),
                               Targets.size()));
    for (std::size_t w = 0; w < DefaultWeights.size(); ++w)
        if (!std::isfinite(DefaultWeights[w]))
            throw Exception(Format("mesh \"%s\": morph weight %d is not a finite number", AMesh, w));
    for (std::size_t t = 0; t < Targets.size(); ++t) {
        const TMorphTargetDef& target = Targets[t];
        const std::size_t entries = target.Entries(static_cast<std::size_t>(AVertexCount));
        if (target.Sparse) {
            for (std::size_t k = 0; k < target.Vertices.size(); ++k) {
                // Strictly ascending also rules out duplicates: [0, 3, 3] fails at k = 2.
                if (target.Vertices[k] >= AVertexCount || (k > 0 && target.Vertices[k] <= target.Vertices[k - 1]))
                    throw Exception(Format("%s: listed vertex %d is %d (vertices ascending, below the mesh's %d)",
                                           TargetPart(AMesh, t, target), k, static_cast<std::int64_t>(target.Vertices[k]),
                                           AVertexCount));
            }
        } else if (!target.Vertices.empty()) {
            // Vertices are meaningful only for sparse targets.
            throw Exception(Format("%s: a dense target lists vertices", TargetPart(AMesh, t, target)));
        }
        for (const TDisplacementArray& array : DisplacementArrays) {
            const std::vector<float>& values = target.*array.Values;
            // Empty means the attribute is not displaced; otherwise a dense target on 100 vertices
            // needs 300 floats and a sparse one listing 4 vertices needs 12.
            if (!values.empty() && values.size() != 3 * entries)
                throw Exception(Format("%s: %d numbers of %s for %d vertices (%d expected)", TargetPart(AMesh, t, target),
                                       values.size(), array.Name, entries, 3 * entries));
        }
    }
}

std::int64_t TMorphTargets::GetSize() const {
    // Capacities, not sizes, are summed, so reserved but unused space counts; each target adds its
    // own sizeof because it lives in the Targets buffer.
    std::int64_t size = static_cast<std::int64_t>(DefaultWeights.capacity() * sizeof(float));
    for (const TMorphTargetDef& target : Targets) {
        size += static_cast<std::int64_t>(sizeof(TMorphTargetDef) + target.Name.capacity() +
                                          target.Vertices.capacity() * sizeof(std::uint32_t));
        for (const TDisplacementArray& array : DisplacementArrays)
            size += static_cast<std::int64_t>((target.*array.Values).capacity() * sizeof(float));
    }
    return size;
}

TJSONValue TMorphTargets::ToJSON(TJSONDocument& ADocument) const {
    // Weights is always written, even when empty; Name is written even when empty and reads back
    // as empty.
    TJSONValue object = ADocument.NewObject(2);
    ADocument.Add(object, "Weights", ADocument.NewNumberArray(std::span<const float>(DefaultWeights)));
    TJSONValue targets = ADocument.NewArray(static_cast<std::uint32_t>(Targets.size()));
    for (const TMorphTargetDef& target : Targets) {
        TJSONValue item = ADocument.NewObject();
        ADocument.AddString(item, "Name", target.Name);
        // Written only for sparse targets, because the presence of Vertices is what makes FromJSON
        // read a target as sparse.
        if (target.Sparse)
            ADocument.Add(item, "Vertices", ADocument.NewNumberArray(std::span<const std::uint32_t>(target.Vertices)));
        for (const TDisplacementArray& array : DisplacementArrays)
            if (!(target.*array.Values).empty())
                ADocument.Add(item, array.Name, ADocument.NewNumberArray(std::span<const float>(target.*array.Values)));
        ADocument.Append(targets, item);
    }
    ADocument.Add(object, "Targets", targets);
    return object;
}

void TMorphTargets::FromJSON(const TJSONValue& AValue, std::int64_t AVertexCount, const std::string& AMesh) {
    // Cleared first, so a raise leaves only the targets read up to the failure.
    Clear();
    const std::string where = Format("mesh \"%s\" morph targets", AMesh);
    if (!AValue.IsObject()) throw Exception(where + ": an object expected");
    // Weights are optional; Targets is required.
    if (const TJSONValue* weights = FindJSONArray(AValue, "Weights")) DefaultWeights = ReadFloats(*weights, where, "Weights");
    const TJSONValue* targets = FindJSONArray(AValue, "Targets");
    if (!targets) throw Exception(where + ": no \"Targets\" array");
    // Each array is checked against the vertex count before it is read, so that a document cannot
    // claim memory it does not hold.
    for (const TJSONValue& item : targets->Items()) {
        const std::string part = Format("%s: target %d", where, Targets.size());
        const TJSONValue& object = ExpectJSONObject(item, "Targets");
        TMorphTargetDef& target = Targets.emplace_back();
        target.Name = ReadJSONString(object, "Name", std::string());
        // Any Vertices member, even an empty array, makes the target sparse; with none listed,
        // every displacement array must then be empty.
        if (const TJSONValue* vertices = object.Find("Vertices")) {
            if (!vertices->IsArray()) throw Exception(part + ": \"Vertices\" is not an array");
            // Rejected before reserving: a valid list is strictly ascending below AVertexCount, so
            // it cannot be longer.
            if (vertices->Count() > AVertexCount)
                throw Exception(Format("%s: %d listed vertices, the mesh has %d", part, vertices->Count(), AVertexCount));
            target.Sparse = true;
            target.Vertices.reserve(vertices->Count());
            TJSONNumberReader reader(*vertices);
            while (!reader.AtEnd()) {
                const std::optional<std::int64_t> vertex = reader.NextRoundedInt64();
                if (!vertex || *vertex < 0 || *vertex >= AVertexCount)
                    throw Exception(Format("%s: listed vertex %d names no vertex of the mesh's %d", part,
                                           target.Vertices.size(), AVertexCount));
                target.Vertices.push_back(static_cast<std::uint32_t>(*vertex));
            }
        }
        // Computed after Vertices is read, so a sparse target's expected length follows its listed
        // vertices, e.g. 5 vertices give 15 floats.
        const std::size_t expected = 3 * target.Entries(static_cast<std::size_t>(AVertexCount));
        for (const TDisplacementArray& array : DisplacementArrays) {
            const TJSONValue* values = FindJSONArray(object, array.Name);
            // A missing or empty array leaves that attribute undisplaced.
            if (!values || values->Count() == 0) continue;
            if (values->Count() != expected)
                throw Exception(Format("%s: %d numbers of %s, %d expected", part, values->Count(), array.Name, expected));
            target.*array.Values = ReadFloats(*values, part, array.Name);
        }
    }
    // Reading already checked ranges and lengths; Check adds the ascending order of listed
    // vertices and the weight count, and checks the rest again.
    Check(AVertexCount, AMesh);
}

} // namespace velodra
