/*
 * Checks that a model definition read back from a document matches the one written, by walking
 * both in parallel. ExpectSameModel compares the model as a node, then its behaviours, materials,
 * lights, cameras, armatures, controllers, animations and meta data. ExpectSameNode recurses
 * through the children and, going by A's dynamic type, hands mesh, light, camera and segment nodes
 * to their own checks. Lists pair entries by position and keyed collections by iteration order, so
 * both sides must hold them in the same order. An ASSERT_ on a count or presence returns only from
 * the helper that holds it, so callers go on checking their other parts.
 */
#pragma once
// Field-by-field comparison of two model definitions, for document round trips: ExpectSameModel(a, b)
// reports every difference through GoogleTest, with the path of the definition that differs.
//
// What a document does not carry is left out: IsStatic, runtime state (caches, flip state, copy
// counts), the asset's original path (read back as the model's folder plus the file name) and the
// meta-data tags "Type" and "Id" that reading adds. Numbers kept as text are compared within the
// text's precision: seven decimals for points and matrices, four for colours.
#include "defs/DefTypes.hpp"
#include "defs/DefJson.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>

namespace velodra::test {

namespace compare_detail {

// The allowed gap is half a unit in the last written decimal plus one millionth of |A>, so large
// values whose float spacing exceeds the fixed part still pass: with 5e-7, A = 0.25 allows 7.5e-7
// and A = 1000 allows about 0.0010005.
inline void ExpectNearText(float A, float B, float ADecimalsTolerance, const std::string& APath) {
    EXPECT_NEAR(A, B, ADecimalsTolerance + 1e-6f * std::fabs(A)) << APath;
}

// Walks the 16 entries in row-major order, i / 4 being the row and i % 4 the column, so i = 6
// checks (1, 2) and is reported as m6; 5e-7 is half of the seventh decimal.
inline void ExpectSameMatrix(const TMatrix3D& A, const TMatrix3D& B, const std::string& APath) {
    for (int i = 0; i < 16; ++i) ExpectNearText(A(i / 4, i % 4), B(i / 4, i % 4), 5e-7f, APath + " m" + std::to_string(i));
}

inline void ExpectSamePoint(const TPoint3D& A, const TPoint3D& B, const std::string& APath) {
    ExpectNearText(A.X, B.X, 5e-7f, APath + ".X");
    ExpectNearText(A.Y, B.Y, 5e-7f, APath + ".Y");
    ExpectNearText(A.Z, B.Z, 5e-7f, APath + ".Z");
}

// Colours are written with four decimals, so each channel in R, G, B, A order may differ by half
// of 0.0001; a failure names the channel by index, [3] being alpha.
inline void ExpectSameColor(const TAlphaColorF& A, const TAlphaColorF& B, const std::string& APath) {
    const float a[] = {A.R, A.G, A.B, A.A}, b[] = {B.R, B.G, B.B, B.A};
    for (int i = 0; i < 4; ++i) ExpectNearText(a[i], b[i], 5e-5f, APath + "[" + std::to_string(i) + "]");
}

// The size check returns from this helper on a mismatch, so the loop never indexes past the end of
// B.
inline void ExpectSameFloats(std::span<const float> A, std::span<const float> B, const std::string& APath) {
    ASSERT_EQ(A.size(), B.size()) << APath;
    for (std::size_t i = 0; i < A.size(); ++i) ExpectNearText(A[i], B[i], 5e-7f, APath + "[" + std::to_string(i) + "]");
}

// Integers of either width are the same value; floating values are kept exactly as numbers.
inline void ExpectSameValue(const TValue& A, const TValue& B, const std::string& APath) {
    // For example an Int32 7 and an Int64 7 match here through AsInt64, while any pair where
    // either side is not an integer kind goes to TValue equality and prints both values on
    // failure.
    const bool integers = (A.Kind() == TValueKind::Int32 || A.Kind() == TValueKind::Int64) &&
                          (B.Kind() == TValueKind::Int32 || B.Kind() == TValueKind::Int64);
    if (integers) {
        EXPECT_EQ(A.AsInt64(), B.AsInt64()) << APath;
    } else {
        EXPECT_TRUE(A == B) << APath << ": " << A.ToString() << " <> " << B.ToString();
    }
}

// Entry counts must match and each name of A must be found in B with an equal value, which
// together leave B no extra names, whatever the maps' order. With ASkipCommon, Type and Id are
// left out of both the count and the walk: A {Title, Polygons} and B {Type, Id, Title, Polygons}
// both count 2.
inline void ExpectSameMap(const TValueMap& A, const TValueMap& B, const std::string& APath, bool ASkipCommon = false) {
    auto counted = [&](const TValueMap& M) {
        std::int32_t n = 0;
        for (const auto& [name, value] : M) n += !(ASkipCommon && (name == "Type" || name == "Id"));
        return n;
    };
    EXPECT_EQ(counted(A), counted(B)) << APath;
    for (const auto& [name, value] : A) {
        if (ASkipCommon && (name == "Type" || name == "Id")) continue;
        TValue other;
        // A missing name is reported here, and the value check below then still runs against a
        // default TValue.
        EXPECT_TRUE(B.TryGetValue(name, other)) << APath << "." << name << " missing";
        ExpectSameValue(value, other, APath + "." + name);
    }
}

inline std::string IdOf(const TCustomDef* ADef) { return ADef ? ADef->Id : std::string("<none>"); }

// Declared ahead so that ExpectSameSkin and ExpectSameJoint, defined above it, can compare their
// node parts with it.
inline void ExpectSameNode(const TTransformDef& A, const TTransformDef& B, const std::string& APath);

inline void ExpectSameMeshPart(const TCustomMeshDef& A, const TCustomMeshDef& B, const std::string& APath) {
    // Vertex groups skip the vertex format, count and bytes; every mesh part, groups included,
    // goes on to indices, the vertex index map, orientation, material and instances.
    const bool group = dynamic_cast<const TVertexGroupDef*>(&A) != nullptr;
    if (!group) {
        EXPECT_EQ(A.VertexFormat.Bits(), B.VertexFormat.Bits()) << APath << " VertexFormat";
        // A vertex count mismatch returns from this helper, skipping the index, material and
        // instance checks for this part only.
        ASSERT_EQ(A.VertexCount(), B.VertexCount()) << APath << " VertexCount";
        if (A.VertexCount() > 0) {
            // Vertex sources are dereferenced only when there are vertices; the matching count
            // asserted above covers B.
            const TVertexBuffer& va = *A.GetVertexSource();
            const TVertexBuffer& vb = *B.GetVertexSource();
            EXPECT_EQ(va.Format().Bits(), vb.Format().Bits()) << APath;
            // Vertex numbers are written as shortest texts: every byte comes back.
            EXPECT_TRUE(va.Size() == vb.Size() && std::equal(va.Buffer(), va.Buffer() + va.Size(), vb.Buffer()))
                << APath << " vertex bytes";
        }
    }
    ASSERT_EQ(A.IndexCount(), B.IndexCount()) << APath << " IndexCount";
    if (A.IndexCount() > 0) {
        EXPECT_EQ(A.GetIndexSource()->Format(), B.GetIndexSource()->Format()) << APath;
        // Indices are compared one at a time through the index source, whatever its format, so
        // each failure names its position.
        for (std::int64_t i = 0; i < A.IndexCount(); ++i) {
            EXPECT_EQ(A.GetIndexSource()->Index(i), B.GetIndexSource()->Index(i)) << APath << " index " << i;
        }
    }
    // The vertex index map is matched by key lookup rather than by position, so its order may
    // differ; the count plus a lookup of each A key leaves B no extra keys.
    EXPECT_EQ(A.VertexIndexMap.Count(), B.VertexIndexMap.Count()) << APath << " VertexIndexMap";
    for (const auto& [key, list] : A.VertexIndexMap) {
        const auto* other = B.VertexIndexMap.Find(key);
        EXPECT_TRUE(other && *other == list) << APath << " VertexIndexMap[" << key << "]";
    }
    EXPECT_EQ(A.FaceOrientation, B.FaceOrientation) << APath;
    // Material is compared by Id; its own Reference is compared only when both sides have a
    // material, as a missing one already fails on this line.
    EXPECT_EQ(IdOf(A.Material()), IdOf(B.Material())) << APath << " Material";
    if (A.Material() && B.Material()) {
        EXPECT_EQ(IdOf(A.Material()->Reference), IdOf(B.Material()->Reference)) << APath << " material reference";
    }
    // Instances are paired by position, and the message path uses A's instance id.
    ASSERT_EQ(A.Instances.Count(), B.Instances.Count()) << APath << " Instances";
    for (std::int32_t i = 0; i < A.Instances.Count(); ++i) {
        const TMeshInstanceDef& ia = *A.Instances[i];
        const TMeshInstanceDef& ib = *B.Instances[i];
        const std::string path = APath + " instance " + ia.Id;
        EXPECT_EQ(ia.Id, ib.Id) << path;
        ExpectSamePoint(ia.Position, ib.Position, path + ".Position");
        ExpectSamePoint(ia.Scale, ib.Scale, path + ".Scale");
        ExpectSamePoint(ia.RotationAngle, ib.RotationAngle, path + ".RotationAngle");
        ExpectSamePoint(ia.RotationCenter, ib.RotationCenter, path + ".RotationCenter");
    }
}

inline void ExpectSameLight(const TLightDef& A, const TLightDef& B, const std::string& APath) {
    EXPECT_EQ(A.LightType, B.LightType) << APath;
    ExpectSamePoint(A.Direction, B.Direction, APath + ".Direction");
    ExpectSameColor(A.Diffuse, B.Diffuse, APath + ".Diffuse");
    ExpectSameColor(A.Ambient, B.Ambient, APath + ".Ambient");
    ExpectSameColor(A.Specular, B.Specular, APath + ".Specular");
    const float a[] = {A.Intensity, A.ConstantAttenuation, A.LinearAttenuation, A.QuadraticAttenuation,
                       A.ScatteringIntensity, A.ScatteringExposure, A.ScatteringDecay, A.ScatteringDensity,
                       A.SpotCutOff, A.SpotExponent};
    const float b[] = {B.Intensity, B.ConstantAttenuation, B.LinearAttenuation, B.QuadraticAttenuation,
                       B.ScatteringIntensity, B.ScatteringExposure, B.ScatteringDecay, B.ScatteringDensity,
                       B.SpotCutOff, B.SpotExponent};
    // Light numbers must match exactly, not within a text tolerance; the message gives the index
    // into the lists above, e.g. number 8 is SpotCutOff.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], b[i]) << APath << " number " << i;
}

inline void ExpectSameCamera(const TCameraDef& A, const TCameraDef& B, const std::string& APath) {
    EXPECT_EQ(A.Type, B.Type) << APath;
    EXPECT_EQ(A.Target, B.Target) << APath;
    EXPECT_EQ(A.FOV, B.FOV) << APath;
    EXPECT_EQ(A.AspectRatio, B.AspectRatio) << APath;
    EXPECT_EQ(A.NearPlane, B.NearPlane) << APath;
    EXPECT_EQ(A.FarPlane, B.FarPlane) << APath;
}

inline void ExpectSameJointRef(const TJointRefDef& A, const TJointRefDef& B, const std::string& APath) {
    EXPECT_EQ(A.Id, B.Id) << APath;
    EXPECT_EQ(IdOf(A.Joint), IdOf(B.Joint)) << APath << " Joint";
    EXPECT_EQ(IdOf(A.Controller), IdOf(B.Controller)) << APath << " Controller";
    ExpectSameFloats(A.Weights, B.Weights, APath + ".Weights");
    // Indices must match exactly and in order, while weights and limits use the seven-decimal
    // tolerance of ExpectSameFloats.
    EXPECT_TRUE(std::ranges::equal(A.Indices, B.Indices)) << APath << ".Indices";
    ExpectSameFloats(A.LowerLimit, B.LowerLimit, APath + ".LowerLimit");
    ExpectSameFloats(A.UpperLimit, B.UpperLimit, APath + ".UpperLimit");
    // The matrix is compared whether or not it is marked available, so both sides must agree on it
    // in either case.
    ExpectSameMatrix(A.InvBindMatrix(), B.InvBindMatrix(), APath + ".InvBindMatrix");
    EXPECT_EQ(A.IsInvBindMatrixAvailable(), B.IsInvBindMatrixAvailable()) << APath;
}

inline void ExpectSameSkin(const TSkinDef& A, const TSkinDef& B, const std::string& APath) {
    // The skin is first compared as a node, which also covers its children, before its joint links
    // and bind data.
    ExpectSameNode(A, B, APath);
    ASSERT_EQ(A.LinkedJoints.Count(), B.LinkedJoints.Count()) << APath;
    for (std::int32_t i = 0; i < A.LinkedJoints.Count(); ++i) {
        ExpectSameJointRef(*A.LinkedJoints[i], *B.LinkedJoints[i], APath + " linked " + std::to_string(i));
        // Only the read side is checked here: each linked joint's LinkIndex must equal its
        // position, so the third link has LinkIndex 2 whatever A holds.
        EXPECT_EQ(B.LinkedJoints[i]->LinkIndex, i) << APath;
    }
    ASSERT_EQ(A.Skeletons.Count(), B.Skeletons.Count()) << APath;
    for (std::int32_t i = 0; i < A.Skeletons.Count(); ++i) {
        // Skeleton entries are matched by the id of the joint each one points to.
        EXPECT_EQ(IdOf(A.Skeletons[i]->Joint), IdOf(B.Skeletons[i]->Joint)) << APath << " skeleton " << i;
    }
    ExpectSameMatrix(A.BindShapeMatrix, B.BindShapeMatrix, APath + ".BindShapeMatrix");
    // Bind poses are paired by position after their counts match; BindShapeMatrix above is a
    // single matrix.
    ASSERT_EQ(A.BindPoses.size(), B.BindPoses.size()) << APath;
    for (std::size_t i = 0; i < A.BindPoses.size(); ++i) {
        ExpectSameMatrix(A.BindPoses[i], B.BindPoses[i], APath + ".BindPoses[" + std::to_string(i) + "]");
    }
}

inline void ExpectSameJoint(const TJointDef& A, const TJointDef& B, const std::string& APath) {
    // Parent is not compared: readers take it from the nesting, which ExpectSameJoint walks.
    ExpectSameNode(A, B, APath);
    // Both sides must agree on having a child collection; if either lacks one, nothing below this
    // joint is compared.
    EXPECT_EQ(A.Joints() != nullptr, B.Joints() != nullptr) << APath;
    if (!A.Joints() || !B.Joints()) return;
    ASSERT_EQ(A.Joints()->Count(), B.Joints()->Count()) << APath;
    // Children are paired by iteration order: ib steps through B alongside A, and the count
    // asserted above keeps it from running past B's end. A child with id knee under path P is
    // reported as P/knee.
    auto ib = B.Joints()->begin();
    for (const auto& [id, joint] : *A.Joints()) {
        EXPECT_EQ(id, ib->first) << APath;
        ExpectSameJoint(*joint, *ib->second, APath + "/" + id);
        ++ib;
    }
}

inline void ExpectSameNode(const TTransformDef& A, const TTransformDef& B, const std::string& APath) {
    // Class names must match, and the type-specific sections below pick themselves by A's dynamic
    // type and cast B to that same type.
    EXPECT_STREQ(A.ClassName(), B.ClassName()) << APath;
    EXPECT_EQ(A.Id, B.Id) << APath;
    EXPECT_EQ(IdOf(A.Owner()), IdOf(B.Owner())) << APath << " Owner";
    ExpectSameMatrix(A.Transform, B.Transform, APath + ".Transform");
    // Properties are compared with Type and Id counted, since ASkipCommon stays false here.
    ExpectSameMap(A.Properties, B.Properties, APath + ".Properties");
    // Each section runs when A is of that kind; a mesh node goes through ExpectSameMeshPart, and a
    // segment compares only its ReferenceId.
    if (const auto* mesh = dynamic_cast<const TCustomMeshDef*>(&A)) {
        ExpectSameMeshPart(*mesh, dynamic_cast<const TCustomMeshDef&>(B), APath);
    }
    if (const auto* light = dynamic_cast<const TLightDef*>(&A)) {
        ExpectSameLight(*light, dynamic_cast<const TLightDef&>(B), APath);
    }
    if (const auto* camera = dynamic_cast<const TCameraDef*>(&A)) {
        ExpectSameCamera(*camera, dynamic_cast<const TCameraDef&>(B), APath);
    }
    if (const auto* segment = dynamic_cast<const TSegmentDef*>(&A)) {
        EXPECT_EQ(segment->ReferenceId, dynamic_cast<const TSegmentDef&>(B).ReferenceId) << APath;
    }
    // Children are paired by position; a count mismatch returns from this node's call only, so the
    // rest of the tree outside this node is still compared. Each child's path appends /Id, e.g.
    // model m/body/arm.
    ASSERT_EQ(A.ChildCount(), B.ChildCount()) << APath << " children";
    for (std::int32_t i = 0; i < A.ChildCount(); ++i) {
        const TTransformDef& ca = *A.Children()->Item(i);
        ExpectSameNode(ca, *B.Children()->Item(i), APath + "/" + ca.Id);
    }
}

inline void ExpectSameTexture(const TTextureDef& A, const TTextureDef& B, const std::string& APath) {
    EXPECT_EQ(A.Id, B.Id) << APath;
    // Texture settings are compared exactly; only BorderColor, a colour written as text, uses the
    // four-decimal tolerance.
    EXPECT_EQ(A.Channel, B.Channel) << APath;
    EXPECT_EQ(A.Flipping, B.Flipping) << APath;
    EXPECT_EQ(A.Tiling.X, B.Tiling.X) << APath;
    EXPECT_EQ(A.Tiling.Y, B.Tiling.Y) << APath;
    EXPECT_EQ(A.IsDynamic, B.IsDynamic) << APath;
    EXPECT_EQ(A.IgnoreInArray, B.IgnoreInArray) << APath;
    EXPECT_EQ(A.Destination, B.Destination) << APath;
    // Sampler() is dereferenced without a check, so every texture compared here must carry a
    // sampler on both sides.
    const TSamplerDef& sa = *A.Sampler();
    const TSamplerDef& sb = *B.Sampler();
    EXPECT_EQ(sa.Id, sb.Id) << APath;
    EXPECT_EQ(sa.TextureKind, sb.TextureKind) << APath;
    EXPECT_EQ(sa.InternalFormat, sb.InternalFormat) << APath;
    EXPECT_EQ(sa.Format, sb.Format) << APath;
    EXPECT_EQ(sa.DataType, sb.DataType) << APath;
    ExpectSameColor(sa.BorderColor, sb.BorderColor, APath + ".BorderColor");
    EXPECT_EQ(sa.MinFilter, sb.MinFilter) << APath;
    EXPECT_EQ(sa.MagFilter, sb.MagFilter) << APath;
    EXPECT_EQ(sa.WrapS, sb.WrapS) << APath;
    EXPECT_EQ(sa.WrapT, sb.WrapT) << APath;
    EXPECT_EQ(sa.WrapR, sb.WrapR) << APath;
    // The asset reference must be present on both sides or on neither; when it is present, its id,
    // file name and extension must match.
    ASSERT_EQ(A.AssetRef() != nullptr, B.AssetRef() != nullptr) << APath << " asset";
    if (A.AssetRef()) {
        EXPECT_EQ(A.AssetRef()->Id, B.AssetRef()->Id) << APath;
        EXPECT_EQ(A.AssetRef()->Filename, B.AssetRef()->Filename) << APath;
        EXPECT_EQ(A.AssetRef()->Extension, B.AssetRef()->Extension) << APath;
    }
}

inline void ExpectSameExtensions(const TExtensionDefList* A, const TExtensionDefList* B, const std::string& APath) {
    // A null extension list counts as zero entries, so null and empty match; with equal counts,
    // the loop guard on A also keeps B from being read when A is null.
    ASSERT_EQ(A ? A->Count() : 0, B ? B->Count() : 0) << APath << " extensions";
    for (std::int32_t i = 0; A && i < A->Count(); ++i) {
        // Extensions are paired by position, and their property maps are compared with Type and Id
        // counted.
        EXPECT_EQ((*A)[i]->Id, (*B)[i]->Id) << APath;
        ExpectSameMap((*A)[i]->Properties, (*B)[i]->Properties, APath + " extension " + (*A)[i]->Id);
    }
}

inline void ExpectSameMaterial(const TMaterialDef& A, const TMaterialDef& B, const std::string& APath) {
    EXPECT_EQ(A.Id, B.Id) << APath;
    EXPECT_EQ(A.TypeName, B.TypeName) << APath;
    EXPECT_EQ(A.Kind, B.Kind) << APath;
    // The six shading switches are compared only for custom materials; other kinds skip them.
    if (A.Kind == TMaterialDefKind::mkCustom) {
        EXPECT_EQ(A.ShadingModel, B.ShadingModel) << APath;
        EXPECT_EQ(A.UseTexturing, B.UseTexturing) << APath;
        EXPECT_EQ(A.UseTexture0, B.UseTexture0) << APath;
        EXPECT_EQ(A.UseLighting, B.UseLighting) << APath;
        EXPECT_EQ(A.UseVertexColor, B.UseVertexColor) << APath;
        EXPECT_EQ(A.UseSpecular, B.UseSpecular) << APath;
    }
    const bool flagsA[] = {A.UseOpacity, A.DoubleSided, A.UseReflection, A.UseRefraction, A.UseClipping,
                           A.UseAlphaCutoff, A.ParallaxOcclusionMapping};
    const bool flagsB[] = {B.UseOpacity, B.DoubleSided, B.UseReflection, B.UseRefraction, B.UseClipping,
                           B.UseAlphaCutoff, B.ParallaxOcclusionMapping};
    // Flags and numbers are compared exactly; a failure gives the index into the arrays above,
    // e.g. flag 5 is UseAlphaCutoff and number 7 is AO.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(flagsA[i], flagsB[i]) << APath << " flag " << i;
    const float numbersA[] = {A.Opacity, A.SpecPow, A.Brightness, A.ReflectionPower, A.RefractionPower, A.Metallic,
                              A.Roughness, A.AO, A.AlphaCutoff, A.NormalIntensity, A.TonemappingExposure};
    const float numbersB[] = {B.Opacity, B.SpecPow, B.Brightness, B.ReflectionPower, B.RefractionPower, B.Metallic,
                              B.Roughness, B.AO, B.AlphaCutoff, B.NormalIntensity, B.TonemappingExposure};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(numbersA[i], numbersB[i]) << APath << " number " << i;
    EXPECT_EQ(A.ParallaxLevels, B.ParallaxLevels) << APath;
    EXPECT_EQ(A.Tonemapping, B.Tonemapping) << APath;
    ExpectSameColor(A.Diffuse, B.Diffuse, APath + ".Diffuse");
    ExpectSameColor(A.Ambient, B.Ambient, APath + ".Ambient");
    ExpectSameColor(A.Emissive, B.Emissive, APath + ".Emissive");
    ExpectSameColor(A.Specular, B.Specular, APath + ".Specular");
    ExpectSameColor(A.ReflectionColor, B.ReflectionColor, APath + ".ReflectionColor");
    ExpectSameColor(A.RefractionColor, B.RefractionColor, APath + ".RefractionColor");
    ExpectSameColor(A.Clipping, B.Clipping, APath + ".Clipping");

    // Missing lists count as empty, so a null list and an empty one match.
    auto count = [](const auto* AList) { return AList ? AList->Count() : 0; };
    ASSERT_EQ(count(A.Textures()), count(B.Textures())) << APath << " textures";
    for (std::int32_t i = 0; i < count(A.Textures()); ++i) {
        ExpectSameTexture(*(*A.Textures())[i], *(*B.Textures())[i], APath + " texture " + std::to_string(i));
        // Texture extensions are reported under the material path, not under the texture index.
        ExpectSameExtensions((*A.Textures())[i]->Extensions(), (*B.Textures())[i]->Extensions(), APath);
    }
    ASSERT_EQ(count(A.Shaders()), count(B.Shaders())) << APath << " shaders";
    for (std::int32_t i = 0; i < count(A.Shaders()); ++i) {
        const TShaderDef& sa = *(*A.Shaders())[i];
        const TShaderDef& sb = *(*B.Shaders())[i];
        EXPECT_EQ(sa.Id, sb.Id) << APath;
        EXPECT_EQ(sa.Kind, sb.Kind) << APath;
        EXPECT_EQ(sa.Language, sb.Language) << APath;
        EXPECT_EQ(sa.SourceCode, sb.SourceCode) << APath;
    }
    ASSERT_EQ(count(A.BehaviourRefs()), count(B.BehaviourRefs())) << APath << " behaviour references";
    for (std::int32_t i = 0; i < count(A.BehaviourRefs()); ++i) {
        const TBehaviourRefDef& ra = *(*A.BehaviourRefs())[i];
        const TBehaviourRefDef& rb = *(*B.BehaviourRefs())[i];
        EXPECT_EQ(ra.Id, rb.Id) << APath;
        EXPECT_EQ(ra.DisplayName, rb.DisplayName) << APath;
        EXPECT_EQ(IdOf(ra.Reference), IdOf(rb.Reference)) << APath;
    }
    ExpectSameExtensions(A.Extensions(), B.Extensions(), APath);
    // Layers are nested materials compared recursively, each one named layer i under its parent's
    // path.
    ASSERT_EQ(count(A.Materials()), count(B.Materials())) << APath << " layers";
    for (std::int32_t i = 0; i < count(A.Materials()); ++i) {
        ExpectSameMaterial(*(*A.Materials())[i], *(*B.Materials())[i], APath + " layer " + std::to_string(i));
    }
}

inline void ExpectSameAnimation(const TAnimationDef& A, const TAnimationDef& B, const std::string& APath) {
    EXPECT_EQ(A.Id, B.Id) << APath;
    // Stages() is dereferenced on both sides without a check, and stages, interpolators and keys
    // are all paired by position; paths join ids with slashes, e.g. model m
    // animation/stage/interpolator.
    ASSERT_EQ(A.Stages()->Count(), B.Stages()->Count()) << APath;
    for (std::int32_t s = 0; s < A.Stages()->Count(); ++s) {
        const TAnimationStageDef& sa = *(*A.Stages())[s];
        const TAnimationStageDef& sb = *(*B.Stages())[s];
        const std::string path = APath + "/" + sa.Id;
        EXPECT_EQ(sa.Id, sb.Id) << path;
        EXPECT_EQ(IdOf(sa.Reference()), IdOf(sb.Reference())) << path << " Reference";
        ASSERT_EQ(sa.Interpolators.Count(), sb.Interpolators.Count()) << path;
        for (std::int32_t i = 0; i < sa.Interpolators.Count(); ++i) {
            const TCustomInterpolatorDef& ia = *sa.Interpolators[i];
            const TCustomInterpolatorDef& ib = *sb.Interpolators[i];
            const std::string ipath = path + "/" + ia.Id;
            EXPECT_STREQ(ia.ClassName(), ib.ClassName()) << ipath;
            EXPECT_EQ(ia.Id, ib.Id) << ipath;
            EXPECT_EQ(ia.Duration, ib.Duration) << ipath;
            EXPECT_EQ(ia.Loop, ib.Loop) << ipath;
            EXPECT_EQ(ia.Path, ib.Path) << ipath;
            // Key times and interpolation modes must match exactly, while key values are compared
            // through their text form parsed back to floats, so any value kind compares as a float
            // list within the seven-decimal tolerance.
            ASSERT_EQ(ia.KeyCount(), ib.KeyCount()) << ipath;
            for (std::int32_t k = 0; k < ia.KeyCount(); ++k) {
                EXPECT_EQ(ia.KeyTime(k), ib.KeyTime(k)) << ipath << " key " << k;
                EXPECT_EQ(ia.KeyInterpolation(k), ib.KeyInterpolation(k)) << ipath << " key " << k;
                ExpectSameFloats(TextToFloatArray(ia.KeyValueToText(k)), TextToFloatArray(ib.KeyValueToText(k)),
                                 ipath + " key " + std::to_string(k));
            }
        }
    }
}

} // namespace compare_detail

inline void ExpectSameModel(const TModelDef& A, const TModelDef& B) {
    using namespace compare_detail;
    // Every message under this model starts with this prefix, e.g. model house.
    const std::string root = "model " + A.Id;
    // The model is itself a node, so this call covers its id, transform, properties and whole
    // child tree.
    ExpectSameNode(A, B, root);
    EXPECT_EQ(A.Filename, B.Filename) << root;

    ASSERT_EQ(A.Behaviours.Count(), B.Behaviours.Count()) << root << " behaviours";
    for (std::int32_t i = 0; i < A.Behaviours.Count(); ++i) {
        EXPECT_STREQ(A.Behaviours[i]->ClassName(), B.Behaviours[i]->ClassName()) << root;
        EXPECT_EQ(A.Behaviours[i]->Id, B.Behaviours[i]->Id) << root;
        EXPECT_EQ(A.Behaviours[i]->PrefabClass, B.Behaviours[i]->PrefabClass) << root;
        ExpectSameMap(A.Behaviours[i]->Properties, B.Behaviours[i]->Properties, root + " behaviour " + A.Behaviours[i]->Id);
    }

    ASSERT_EQ(A.Materials.Count(), B.Materials.Count()) << root << " materials";
    // Materials are paired by the iteration order of the two keyed collections, with mb stepping
    // through B beside A after the count check.
    auto mb = B.Materials.begin();
    for (const auto& [id, material] : A.Materials) {
        EXPECT_EQ(id, mb->first) << root << " material key";
        ExpectSameMaterial(*material, *mb->second, root + " material " + id);
        ++mb;
    }

    auto count = [](const auto* AList) { return AList ? AList->Count() : 0; };
    ASSERT_EQ(count(A.Lights()), count(B.Lights())) << root << " lights";
    for (std::int32_t i = 0; i < count(A.Lights()); ++i) {
        // Lights and cameras are compared as full nodes, so their light and camera checks run
        // through ExpectSameNode.
        ExpectSameNode(*(*A.Lights())[i], *(*B.Lights())[i], root + " light " + (*A.Lights())[i]->Id);
        EXPECT_EQ(IdOf((*A.Lights())[i]->Owner()), IdOf((*B.Lights())[i]->Owner())) << root << " light owner";
    }
    ASSERT_EQ(count(A.Cameras()), count(B.Cameras())) << root << " cameras";
    for (std::int32_t i = 0; i < count(A.Cameras()); ++i) {
        ExpectSameNode(*(*A.Cameras())[i], *(*B.Cameras())[i], root + " camera " + (*A.Cameras())[i]->Id);
        EXPECT_EQ(IdOf((*A.Cameras())[i]->Owner()), IdOf((*B.Cameras())[i]->Owner())) << root << " camera owner";
    }

    ASSERT_EQ(count(A.Armatures()), count(B.Armatures())) << root << " armatures";
    for (std::int32_t i = 0; i < count(A.Armatures()); ++i) {
        const TArmatureDef& aa = *(*A.Armatures())[i];
        const TArmatureDef& ab = *(*B.Armatures())[i];
        const std::string path = root + " armature " + aa.Id;
        ExpectSameNode(aa, ab, path);
        ASSERT_EQ(aa.Root() != nullptr, ab.Root() != nullptr) << path;
        // An armature's joint tree is compared from its root; its controllers are matched here
        // only by id, in position order, and are compared fully from the model's controller list
        // below.
        if (aa.Root()) ExpectSameJoint(*aa.Root(), *ab.Root(), path + "/" + aa.Root()->Id);
        ASSERT_EQ(aa.Controllers.Count(), ab.Controllers.Count()) << path;
        for (std::int32_t c = 0; c < aa.Controllers.Count(); ++c) {
            EXPECT_EQ(aa.Controllers[c]->Id, ab.Controllers[c]->Id) << path;
        }
    }

    ASSERT_EQ(count(A.Controllers()), count(B.Controllers())) << root << " controllers";
    for (std::int32_t i = 0; i < count(A.Controllers()); ++i) {
        const TControllerDef& ca = *(*A.Controllers())[i];
        const TControllerDef& cb = *(*B.Controllers())[i];
        const std::string path = root + " controller " + ca.Id;
        EXPECT_EQ(ca.Id, cb.Id) << path;
        // A controller's Index and Target (by id) must match, and its skin is compared when A has
        // one, after both sides are asserted to agree on having one.
        EXPECT_EQ(ca.Index, cb.Index) << path;
        EXPECT_EQ(IdOf(ca.Target), IdOf(cb.Target)) << path;
        ASSERT_EQ(ca.Skin() != nullptr, cb.Skin() != nullptr) << path;
        if (ca.Skin()) ExpectSameSkin(*ca.Skin(), *cb.Skin(), path + " skin");
    }

    ASSERT_EQ(count(A.Animations()), count(B.Animations())) << root << " animations";
    for (std::int32_t i = 0; i < count(A.Animations()); ++i) {
        // Animations are paired by position; their paths add stage and interpolator ids to this
        // single prefix.
        ExpectSameAnimation(*(*A.Animations())[i], *(*B.Animations())[i], root + " animation");
    }

    ASSERT_EQ(A.MetaData() != nullptr, B.MetaData() != nullptr) << root;
    // This is the only call that passes ASkipCommon as true, so Type and Id entries in property
    // and behaviour maps are still counted.
    if (A.MetaData()) ExpectSameMap(A.MetaData()->Tags, B.MetaData()->Tags, root + " meta data", true);
}

} // namespace velodra::test
