#pragma once
// A material behaviour extends the default material from outside: it may add nodes or defines to
// the two shader builders, register a uniform block of its own with the program and fill it before
// each draw. A material keeps links to its behaviours; it never owns them.
#include <cstdint>
#include <string>
#include <vector>

namespace velodra {

class TShaderProgram;
class TVelodraContext;
class TVelodraDefaultMaterial;
class TVelodraNodeBuilder;

// The shader stage a builder prints.
enum class TVelodraShaderStage : std::uint8_t { Vertex = 0, Fragment = 1 };

class TVelodraMaterialBehaviour {
public:
    virtual ~TVelodraMaterialBehaviour() = default;

    virtual std::string BehaviourName() const = 0;
    // The builder of AStage was rebuilt from the material's settings.
    virtual void OnUpdateShader(TVelodraDefaultMaterial&, TVelodraNodeBuilder&, TVelodraShaderStage) {}
    // The material's program was (re)built.
    virtual void RegisterUniformBuffers(TVelodraDefaultMaterial&, TShaderProgram&) {}
    // Before the material uploads its block for a draw.
    virtual void Apply(TVelodraDefaultMaterial&, TVelodraContext&) {}
};

// The links of one material to its behaviours, each named "<source>_<behaviour>".
struct TVelodraMaterialBehaviourLink {
    std::string Name;
    TVelodraMaterialBehaviour* Behaviour = nullptr; // not owned
    const void* Component = nullptr;                // the behaviour as a component, when it is one
};
using TVelodraMaterialBehaviourCollection = std::vector<TVelodraMaterialBehaviourLink>;

} // namespace velodra
