/*
 * Imports a glTF document into a new model definition. ImportGltfMemory has the reader parse the
 * bytes, builds a TGltfContext around the parsed document with a geometry budget, runs the build
 * steps on it, then fills the model's metadata. The same context also holds the id allocator
 * (TGltfIds) and the budget counter that the build steps call into. ImportGltfFile only reads the
 * file and picks the folder that external files are read from.
 */
#include "formats/gltf/GltfImporter.hpp"

#include "defs/ModelDef.hpp"
#include "defs/TransformDef.hpp"
#include "formats/gltf/GltfImportContext.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Text.hpp"

#include <atomic>
#include <cmath>
#include <filesystem>

namespace velodra {

namespace {

// Atomic, so imports running at the same time still number their models differently.
std::atomic<std::int64_t> ImportedModelCounter{0};

std::uint64_t GeometryBudget(const TGltfImportOptions& AOptions, std::uint64_t AInputBytes) {
    if (AOptions.MaxGeometryBytes > 0) return AOptions.MaxGeometryBytes;
    // With no limit set, a 10 MB input gets 160 MB plus 256 MiB.
    return 16 * AInputBytes + (std::uint64_t{256} << 20);
}

// Recurses through the whole tree, adding the vertices of each custom mesh it meets.
std::int64_t CountVertices(const TTransformDef& ADef) {
    std::int64_t count = 0;
    if (const auto* mesh = dynamic_cast<const TCustomMeshDef*>(&ADef)) count += mesh->VertexCount();
    if (const auto* children = ADef.Children())
        for (const TTransformDef* child : *children) count += CountVertices(*child);
    return count;
}

} // namespace

std::string TGltfIds::Make(const std::string& AName, const std::string& AFallback) {
    return Next(AName.empty() ? AFallback : AName, false);
}

std::string TGltfIds::MakeJoint(const std::string& AName, const std::string& AFallback) {
    return Next(AName.empty() ? AFallback : AName, true);
}

// The counter is keyed by the sanitized lower-case name, so "Arm" and "arm" share one. For
// example, the first "Arm" gives "Arm" (next becomes 1) and the second gives "Arm_1" (next becomes
// 2).
std::string TGltfIds::Next(const std::string& ABase, bool AWithSegment) {
    // Counting on from the last number given to the same name keeps many equal names linear.
    int& next = FNextNumber[AsciiLowerCase(SanitizeComponentName(ABase))];
    std::string id = next == 0 ? ABase : Format("%s_%d", ABase, next);
    while (Taken(id) || (AWithSegment && Taken(id + "_Seg"))) id = Format("%s_%d", ABase, ++next);
    // Moves the counter past the number just used, so the next call with the same name starts
    // beyond it.
    ++next;
    Take(id);
    if (AWithSegment) Take(id + "_Seg");
    return id;
}

bool TGltfIds::Taken(const std::string& AId) const { return FTaken.contains(AsciiLowerCase(SanitizeComponentName(AId))); }

void TGltfIds::Take(const std::string& AId) { FTaken.insert(AsciiLowerCase(SanitizeComponentName(AId))); }

TGltfContext::TGltfContext(const tinygltf::Model& ADoc, const TGltfBuffers& ABuffers, const TGltfSource& ASource,
                           const TGltfImportOptions& AOptions, std::uint64_t AInputBytes)
    : Doc(ADoc), Source(ASource), Options(AOptions), Data{ADoc, ABuffers, ASource, GeometryBudget(AOptions, AInputBytes)},
      FGeometryBudget(GeometryBudget(AOptions, AInputBytes)) {}

void TGltfContext::SpendGeometry(std::uint64_t ABytes, const std::string& AWhere) {
    // The spending only ever adds up, so it fails as soon as the running total of every call goes
    // past the budget.
    FGeometrySpent += ABytes;
    if (FGeometrySpent > FGeometryBudget)
        Fail(Format("%s: the model's vertex and index arrays would take more than %d bytes", AWhere, FGeometryBudget));
}

std::string GltfPart(const char* AKind, std::size_t AIndex, const std::string& AName) {
    return AName.empty() ? Format("%s %d", AKind, AIndex) : Format("%s %d (\"%s\")", AKind, AIndex, AName);
}

float GltfFloat(const TGltfContext& AContext, double AValue, const std::string& AWhat) {
    // The test is made on the narrowed float, not on AValue.
    const float value = NarrowToFloat(AValue);
    if (!std::isfinite(value)) AContext.Fail(Format("%s: %s is not a finite number", AWhat, FloatToStr(AValue)));
    return value;
}

TGltfImport ImportGltfMemory(std::span<const std::uint8_t> ABytes, const std::string& ASourceName,
                             const std::string& ABaseDir, const TGltfImportOptions& AOptions) {
    const TGltfSource source{ASourceName, ABaseDir};
    tinygltf::Model doc;
    const TGltfBuffers buffers = ReadGltfDocument(ABytes, source, doc);

    TGltfImport result;
    // The result owns the model, so if any step below raises, the model is freed along with the
    // result.
    result.Model = std::make_unique<TModelDef>(nullptr, nullptr);
    TModelDef& model = *result.Model;
    TGltfContext context(doc, buffers, source, AOptions, ABytes.size());
    context.Model = &model;
    context.ImageFiles = AOptions.KeepImageFiles ? &result.Images : nullptr;
    context.PlacedPrimitives.resize(doc.meshes.size());
    // The model id is taken before any node id, so no node can claim it.
    model.Id = context.Ids.Make(Format("GLTFModel%d", ++ImportedModelCounter), "");
    model.Filename = ASourceName;

    BuildNodeGraph(context);
    BuildMaterials(context);
    BuildArmatures(context);
    BuildNodeTree(context);
    BuildSkinnedMeshes(context);
    BuildCamerasAndLights(context);
    BuildAnimations(context);

    TModelMetaDef& meta = *model.MetaData();
    meta.SetTitle(std::filesystem::path(ASourceName).stem().string());
    if (!doc.asset.copyright.empty()) meta.SetLicense(doc.asset.copyright);
    if (!doc.asset.generator.empty()) meta.SetDescr(Format("made by %s", doc.asset.generator));
    // Counted after every step has run, so meshes from every step are included.
    meta.SetVertices(CountVertices(model));
    return result;
}

TGltfImport ImportGltfFile(const std::string& APath, const TGltfImportOptions& AOptions) {
    const std::vector<std::uint8_t> bytes = ReadGltfFileBytes(APath);
    std::string folder = std::filesystem::path(APath).parent_path().string();
    // A bare file name has an empty parent folder. Using "." keeps external files readable, where
    // an empty base folder would refuse them.
    if (folder.empty()) folder = ".";
    return ImportGltfMemory(bytes, APath, folder, AOptions);
}

} // namespace velodra
