// glTF animations as animation definitions: one stage per animated node (its joint or its node of
// the transform tree; for morph weights each definition holding one of its primitives), one
// interpolator per channel. Every track spans the whole animation, so
// the tracks of an animation stay in step: keys are fractions of its length, a track that starts
// late or ends early holds its first or last value. Linear keys stay as they are; a step holds its
// value up to the next key (two keys at that time); cubic splines are sampled into linear keys.
#include "defs/AnimationDefs.hpp"
#include "defs/ModelDef.hpp"
#include "defs/SkeletonDefs.hpp"
#include "formats/gltf/GltfAxes.hpp"
#include "formats/gltf/GltfImportContext.hpp"
#include "formats/gltf/GltfMeshes.hpp"
#include "platform/core/Format.hpp"
#include "platform/core/Log.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace velodra {

namespace {

// Sampling a spline of absurd length would claim memory without end.
constexpr std::size_t MaxSampledKeys = std::size_t{1} << 20;

enum class TChannelPath : std::uint8_t { Translation, Rotation, Scale, Weights };

struct TTrack {
    std::vector<float> Times;
    // Width values per key, turned into the engine's axes.
    std::vector<float> Values;
    int Width = 3;
};

struct TChannel {
    TCustomDef* Target = nullptr;
    TChannelPath Path = TChannelPath::Translation;
    TTrack Track;
};

class TAnimationReader {
public:
    TAnimationReader(TGltfContext& AContext, std::size_t AIndex)
        : FContext(AContext), FAnimation(AContext.Doc.animations[AIndex]),
          FWhere(GltfPart("animation", AIndex, FAnimation.name)) {}

    // The channels the engine can play; the animation's length in seconds.
    std::vector<TChannel> ReadChannels(double& ALength) {
        std::vector<TChannel> channels;
        ALength = 0.0;
        for (std::size_t c = 0; c < FAnimation.channels.size(); ++c) {
            const tinygltf::AnimationChannel& channel = FAnimation.channels[c];
            const std::string where = FWhere + Format(" channel %d", c);
            TChannel read;
            if (channel.target_path == "translation") read.Path = TChannelPath::Translation;
            else if (channel.target_path == "rotation") read.Path = TChannelPath::Rotation;
            else if (channel.target_path == "scale") read.Path = TChannelPath::Scale;
            else if (channel.target_path == "weights") read.Path = TChannelPath::Weights;
            else {
                FContext.Fail(Format("%s: unknown target path \"%s\"", where, channel.target_path));
            }
            if (channel.target_node < 0) continue; // animates something an extension names
            if (static_cast<std::size_t>(channel.target_node) >= FContext.Nodes.size())
                FContext.Fail(Format("%s: target node %d does not exist (%d nodes)", where, channel.target_node,
                                     FContext.Nodes.size()));
            const TGltfNodeInfo& node = FContext.Nodes[static_cast<std::size_t>(channel.target_node)];
            read.Target = node.Joint ? static_cast<TCustomDef*>(node.Joint) : static_cast<TCustomDef*>(node.Def);
            if (channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= FAnimation.samplers.size())
                FContext.Fail(Format("%s: sampler %d does not exist (%d samplers)", where, channel.sampler,
                                     FAnimation.samplers.size()));
            const int width = read.Path == TChannelPath::Weights ? MorphTargetCount(channel.target_node, where)
                              : read.Path == TChannelPath::Rotation ? 4
                                                                    : 3;
            // A node outside the scene is not imported; its tracks are checked all the same.
            read.Track = ReadSampler(channel.sampler, read.Path, width, where);
            if (read.Path == TChannelPath::Weights) {
                // The weights go to every definition holding one of the node's primitives.
                for (TMeshDef* mesh : node.MorphMeshes) {
                    TChannel weights = read;
                    weights.Target = mesh;
                    channels.push_back(std::move(weights));
                }
                if (!node.MorphMeshes.empty()) ALength = std::max(ALength, static_cast<double>(read.Track.Times.back()));
                continue;
            }
            if (!read.Target) continue;
            ALength = std::max(ALength, static_cast<double>(read.Track.Times.back()));
            channels.push_back(std::move(read));
        }
        return channels;
    }

private:
    // The morph targets of the node's mesh, which its weights channel gives a weight each.
    int MorphTargetCount(int ANode, const std::string& AWhere) const {
        const tinygltf::Node& node = FContext.Doc.nodes[static_cast<std::size_t>(ANode)];
        const std::size_t count = node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < FContext.Doc.meshes.size()
                                      ? GltfMorphTargetCount(FContext, node.mesh)
                                      : 0;
        if (count == 0)
            FContext.Fail(Format("%s: animates the morph weights of node %d, whose mesh has no morph targets", AWhere, ANode));
        return static_cast<int>(count);
    }

    // AWidth: the numbers of one key's value (3, 4 for rotations, a weight per morph target).
    TTrack ReadSampler(int ASampler, TChannelPath APath, int AWidth, const std::string& AWhere) {
        const tinygltf::AnimationSampler& sampler = FAnimation.samplers[static_cast<std::size_t>(ASampler)];
        const std::string where = AWhere + Format(" sampler %d", ASampler);
        const TGltfAccessor input(FContext.Data, sampler.input, where + " input");
        input.Expect({1}, {TINYGLTF_COMPONENT_TYPE_FLOAT});
        if (input.Count() == 0) input.Fail("holds no key times");
        const std::vector<float> times = input.ReadFloats();
        for (std::size_t k = 0; k < times.size(); ++k) {
            if (!std::isfinite(times[k]) || times[k] < 0.0f)
                input.Fail(Format("gives key %d the time %s (times must be finite and not negative)", k, FloatToStrF(times[k])));
            if (k > 0 && times[k] < times[k - 1])
                input.Fail(Format("gives key %d the time %s, before key %d's %s", k, FloatToStrF(times[k]), k - 1,
                                  FloatToStrF(times[k - 1])));
        }
        const TGltfAccessor output(FContext.Data, sampler.output, where + " output");
        const bool cubic = sampler.interpolation == "CUBICSPLINE";
        if (APath == TChannelPath::Weights) {
            // One scalar per target and key (three with a spline's tangents).
            output.Expect({1}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
            output.ExpectCount(times.size() * (cubic ? 3 : 1) * static_cast<std::size_t>(AWidth),
                               Format(cubic ? "a cubic spline of %d weights per key" : "%d weights per key", AWidth).c_str());
        } else if (APath == TChannelPath::Rotation)
            output.Expect({4}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        else
            output.Expect({3}, {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                TINYGLTF_COMPONENT_TYPE_SHORT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
        if (!cubic && sampler.interpolation != "LINEAR" && sampler.interpolation != "STEP")
            FContext.Fail(Format("%s: unknown interpolation \"%s\"", where, sampler.interpolation));
        if (APath != TChannelPath::Weights)
            output.ExpectCount(times.size() * (cubic ? 3 : 1), cubic ? "a cubic spline of its key times" : "its key times");
        std::vector<float> values(output.Count() * static_cast<std::size_t>(output.Components()));
        output.ReadFloats(reinterpret_cast<std::uint8_t*>(values.data()), 4 * static_cast<std::size_t>(output.Components()),
                          APath == TChannelPath::Scale || APath == TChannelPath::Weights ? nullptr : GltfAxisSigns);
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!std::isfinite(values[i])) output.Fail(Format("gives key %d a value that is not finite", i / static_cast<std::size_t>(AWidth) / (cubic ? 3 : 1)));
        if (APath == TChannelPath::Rotation) KeepOneHemisphere(values, cubic);
        TTrack track;
        track.Width = AWidth;
        if (cubic) SampleCubic(times, values, AWidth, APath == TChannelPath::Rotation, track, where);
        else if (sampler.interpolation == "STEP") Hold(times, values, AWidth, track);
        else {
            track.Times = times;
            track.Values = std::move(values);
        }
        return track;
    }

    // q and -q are one rotation: a key whose quaternion lies in the other hemisphere from the one
    // before is turned round (with its tangents), so that blending between them takes the short arc.
    static void KeepOneHemisphere(std::vector<float>& AValues, bool ACubic) {
        const std::size_t parts = ACubic ? 3 : 1, key = 4 * parts, value = ACubic ? 4 : 0;
        for (std::size_t k = 1; k * key < AValues.size(); ++k) {
            const float* previous = &AValues[(k - 1) * key + value];
            float* current = &AValues[k * key];
            float dot = 0.0f;
            for (int c = 0; c < 4; ++c) dot += previous[c] * current[value + static_cast<std::size_t>(c)];
            if (dot < 0.0f)
                for (std::size_t c = 0; c < key; ++c) current[c] = -current[c];
        }
    }

    static void Hold(const std::vector<float>& ATimes, const std::vector<float>& AValues, int AWidth, TTrack& AOut) {
        const auto w = static_cast<std::size_t>(AWidth);
        for (std::size_t k = 0; k < ATimes.size(); ++k) {
            const float* value = &AValues[k * w];
            AOut.Times.push_back(ATimes[k]);
            AOut.Values.insert(AOut.Values.end(), value, value + w);
            if (k + 1 < ATimes.size()) {
                AOut.Times.push_back(ATimes[k + 1]);
                AOut.Values.insert(AOut.Values.end(), value, value + w);
            }
        }
    }

    // Hermite segments between keys (in-tangent, value, out-tangent per key), sampled at the
    // options' rate; rotations are normalised after blending.
    void SampleCubic(const std::vector<float>& ATimes, const std::vector<float>& AValues, int AWidth, bool ARotation,
                     TTrack& AOut, const std::string& AWhere) const {
        const auto w = static_cast<std::size_t>(AWidth);
        const double rate = FContext.Options.CubicSplineSampleRate > 0.0 ? FContext.Options.CubicSplineSampleRate : 30.0;
        // Counted in double and checked before any conversion: a span of 1E30 s must be refused, not
        // turned into an integer it does not fit.
        double total = 1.0;
        for (std::size_t k = 0; k + 1 < ATimes.size(); ++k) {
            total += std::max(1.0, std::ceil((static_cast<double>(ATimes[k + 1]) - ATimes[k]) * rate));
            // Wide values (a weight per morph target) count as several keys of four numbers.
            if (!(total * std::max(1.0, static_cast<double>(w) / 4.0) <= static_cast<double>(MaxSampledKeys)))
                FContext.Fail(Format("%s: the cubic spline would take more than %d samples", AWhere, MaxSampledKeys));
        }
        AOut.Times.reserve(static_cast<std::size_t>(total));
        AOut.Values.reserve(static_cast<std::size_t>(total) * w);
        auto key = [&](std::size_t AKey, std::size_t APart) { return &AValues[(3 * AKey + APart) * w]; };
        std::vector<float> sample(w);
        for (std::size_t k = 0; k + 1 < ATimes.size(); ++k) {
            const double t0 = ATimes[k];
            const double dt = static_cast<double>(ATimes[k + 1]) - t0;
            const auto steps = static_cast<std::size_t>(std::max(1.0, std::ceil(dt * rate)));
            for (std::size_t s = 0; s < steps; ++s) {
                const double u = static_cast<double>(s) / static_cast<double>(steps);
                const double u2 = u * u, u3 = u2 * u;
                const double h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
                for (std::size_t c = 0; c < w; ++c)
                    sample[c] = static_cast<float>(h00 * key(k, 1)[c] + h10 * dt * key(k, 2)[c] + h01 * key(k + 1, 1)[c] +
                                                   h11 * dt * key(k + 1, 0)[c]);
                if (ARotation) Normalize(sample);
                AOut.Times.push_back(static_cast<float>(t0 + u * dt));
                AOut.Values.insert(AOut.Values.end(), sample.begin(), sample.end());
            }
        }
        const float* last = key(ATimes.size() - 1, 1);
        std::copy_n(last, w, sample.begin());
        if (ARotation) Normalize(sample);
        AOut.Times.push_back(ATimes.back());
        AOut.Values.insert(AOut.Values.end(), sample.begin(), sample.end());
    }

    static void Normalize(std::vector<float>& AQuaternion) {
        const double length = std::sqrt(double(AQuaternion[0]) * AQuaternion[0] + double(AQuaternion[1]) * AQuaternion[1] +
                                        double(AQuaternion[2]) * AQuaternion[2] + double(AQuaternion[3]) * AQuaternion[3]);
        if (length > 0.0)
            for (float& c : AQuaternion) c = static_cast<float>(c / length);
    }

    TGltfContext& FContext;
    const tinygltf::Animation& FAnimation;
    std::string FWhere;
};

// Key fractions of ALength; a first key after 0 and a last key before the end are held there.
template <class TInterpolator, class TMake>
void AddKeys(TInterpolator& AInterpolator, const TTrack& ATrack, double ALength, TMake AMake) {
    const auto w = static_cast<std::size_t>(ATrack.Width);
    const std::size_t count = ATrack.Times.size();
    auto fraction = [&](double ASeconds) { return ALength > 0.0 ? static_cast<float>(ASeconds / ALength) : 0.0f; };
    if (ATrack.Times.front() > 0.0f) AInterpolator.AddKey(0.0f, AMake(&ATrack.Values[0]), TInterpolationType::Linear);
    for (std::size_t k = 0; k < count; ++k)
        AInterpolator.AddKey(fraction(ATrack.Times[k]), AMake(&ATrack.Values[k * w]), TInterpolationType::Linear);
    if (ALength > 0.0 && ATrack.Times.back() < ALength)
        AInterpolator.AddKey(1.0f, AMake(&ATrack.Values[(count - 1) * w]), TInterpolationType::Linear);
}

void AddInterpolator(TAnimationStageDef& AStage, const TChannel& AChannel, double ALength) {
    static const char* const Paths[] = {"Position.Point", "Quaternion", "Scale.Point", "MorphWeights"};
    static const char* const Names[] = {"Translation", "Rotation", "Scale", "Weights"};
    const auto path = static_cast<std::size_t>(AChannel.Path);
    std::unique_ptr<TCustomInterpolatorDef> interpolator;
    if (AChannel.Path == TChannelPath::Weights) {
        auto weights = std::make_unique<TMorphWeightsInterpolatorDef>(&AStage);
        const auto width = static_cast<std::size_t>(AChannel.Track.Width);
        AddKeys(*weights, AChannel.Track, ALength, [width](const float* v) { return std::vector<float>(v, v + width); });
        interpolator = std::move(weights);
    } else if (AChannel.Path == TChannelPath::Rotation) {
        auto rotation = std::make_unique<TQuaternion3DInterpolatorDef>(&AStage);
        AddKeys(*rotation, AChannel.Track, ALength, [](const float* v) { return TQuaternion3D(v[0], v[1], v[2], v[3]); });
        interpolator = std::move(rotation);
    } else {
        auto point = std::make_unique<TPoint3DInterpolatorDef>(&AStage);
        AddKeys(*point, AChannel.Track, ALength, [](const float* v) { return TPoint3D(v[0], v[1], v[2]); });
        interpolator = std::move(point);
    }
    interpolator->Id = AStage.Id + Names[path];
    interpolator->Path = Paths[path];
    interpolator->Duration = static_cast<float>(ALength);
    interpolator->Loop = true;
    AStage.AddInterpolator(interpolator.get());
    interpolator.release();
}

} // namespace

void BuildAnimations(TGltfContext& AContext) {
    for (std::size_t a = 0; a < AContext.Doc.animations.size(); ++a) {
        double length = 0.0;
        const std::vector<TChannel> channels = TAnimationReader(AContext, a).ReadChannels(length);
        if (channels.empty()) continue;
        auto animation = std::make_unique<TAnimationDef>(AContext.Model);
        animation->Id = AContext.Ids.Make(AContext.Doc.animations[a].name, Format("Animation%d", a));
        std::map<const TCustomDef*, TAnimationStageDef*> stages;
        for (const TChannel& channel : channels) {
            TAnimationStageDef*& stage = stages[channel.Target];
            if (!stage) {
                auto made = std::make_unique<TAnimationStageDef>(animation.get());
                made->Id = channel.Target->Id + "_Stage";
                made->SetReference(channel.Target);
                animation->AddStage(made.get());
                stage = made.release();
            }
            AddInterpolator(*stage, channel, length);
        }
        AContext.Model->AddAnimation(animation.release());
    }
}

} // namespace velodra
