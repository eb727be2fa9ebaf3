// Setting one draw's uniforms on the current program: eight vectors and eight light records (112
// uniforms, field by field) through the context's setters, by name and through names kept between
// draws, beside the floor measured in the same run: the bare glUniform calls with locations looked
// up before the loop.
#include "GLBenchMain.hpp"
#include "context/TextureBitmap.hpp"
#include "platform/core/Format.hpp"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

using namespace velodra;

namespace {

constexpr int VectorCount = 8;
constexpr int LightCount = 8;

// The GLSL text and the bare lookups put an underscore before this name ("_v3"); the declared
// variables and the context's setters use it without one ("v3").
std::string VectorName(int AIndex) { return Format("v%d", AIndex); }

// A pixel shader that reads every uniform, so that the linker keeps them all.
std::string PixelShaderText() {
    std::string members;
    std::string sum = "vec4(0)";
    // For each field of the light record, the struct member is int for integer fields, float for
    // float fields and vec4 otherwise. The sum term converts scalars with float() and widens them
    // to vec4, e.g. a float field X adds " + vec4(float(_Lights[i]._X))".
    for (const TRecordField& f : TVelodraShaderLight::TypeInfo().Fields) {
        const bool integer = f.Type->Kind == TTypeKind::Integer;
        const bool scalar = integer || f.Type->Kind == TTypeKind::Float;
        members += std::string(integer ? "int" : scalar ? "float" : "vec4") + " _" + f.Name + "; ";
        sum += scalar ? " + vec4(float(_Lights[i]._" + f.Name + "))" : " + _Lights[i]._" + f.Name;
    }
    // Declares struct TL with those members and a uniform array _Lights of LightCount (8)
    // elements.
    std::string text = "#version 430\nstruct TL { " + members + "};\nuniform TL _Lights[" + std::to_string(LightCount) +
                       "];\n";
    std::string vectors = "vec4(0)";
    for (int i = 0; i < VectorCount; ++i) {
        text += "uniform vec4 _" + VectorName(i) + ";\n";
        vectors += " + _" + VectorName(i);
    }
    // main adds up all the vectors and, for each of the eight lights, every field, then writes the
    // total to o, so every uniform feeds the output.
    return text + "out vec4 o;\nvoid main() { vec4 s = " + vectors + "; for (int i = 0; i < " +
           std::to_string(LightCount) + "; ++i) s += " + sum + "; o = s; }\n";
}

// The variable list handed over with the pixel shader: one Vector per "vN" name, then one
// "Lights[i].field" entry per light and field, in the record's field order.
std::vector<TContextShaderVariable> DeclaredVariables() {
    std::vector<TContextShaderVariable> declared;
    for (int i = 0; i < VectorCount; ++i) declared.emplace_back(VectorName(i), TContextShaderVariableKind::Vector);
    for (int i = 0; i < LightCount; ++i) {
        for (const TRecordField& f : TVelodraShaderLight::TypeInfo().Fields) {
            TContextShaderVariable v(Format("Lights[%d].%s", i, f.Name), TContextShaderVariableKind::Vector);
            // Integer fields take the extended Integer kind and float fields the Float kind cast
            // to a byte; every other field keeps the Vector kind given at construction.
            if (f.Type->Kind == TTypeKind::Integer) v.Kind = TShaderVariableKindEx::Integer;
            if (f.Type->Kind == TTypeKind::Float) v.Kind = static_cast<std::uint8_t>(TContextShaderVariableKind::Float);
            declared.push_back(v);
        }
    }
    return declared;
}

// Holds what all three benchmarks share: a 16 x 16 texture target, a context drawing into it, the
// two shaders and the values that are uploaded. Target is built first because the context is
// created from its texture.
struct TScene {
    std::unique_ptr<TVelodraTextureBitmap> Target;
    std::unique_ptr<TVelodraContext> Context;
    std::unique_ptr<TContextShader> Vertex;
    std::unique_ptr<TContextShader> Pixel;
    TVelodraShaderLight Lights[LightCount];
    TVector3D Vectors[VectorCount];

    TScene() {
        Target = std::make_unique<TVelodraTextureBitmap>(16, 16);
        // The context comes from the target's texture with no multisampling. It is cast to
        // TVelodraContext so the benchmarks can call its uniform setters.
        auto context = TContextManager::CreateContextFromTexture(&Target->Texture(), TMultisample::None, true);
        Context.reset(static_cast<TVelodraContext*>(context.release()));
        Vertex = std::make_unique<TContextShader>(
            TContextShaderKind::VertexShader, "bench.vs",
            std::vector{TContextShaderSource(TContextShaderArch::GLSL,
                                             std::string("#version 430\nin vec3 a_Position;\n"
                                                         "void main() { gl_Position = vec4(a_Position, 1.0); }\n"),
                                             {})});
        Pixel = std::make_unique<TContextShader>(
            TContextShaderKind::PixelShader, "bench.ps",
            std::vector{TContextShaderSource(TContextShaderArch::GLSL, PixelShaderText(), DeclaredVariables())});
        // BareUniformCalls takes its program from TVelodraContext::GetCurrentProgram, so it relies
        // on this pair being the one set here.
        Context->SetShaders(Vertex.get(), Pixel.get());
        TLightDescription point;
        point.LightType = TLightType::Point;
        // All eight lights hold the same default point-light record.
        for (auto& l : Lights) l = TVelodraShaderLight::Create(point);
        // Each vector is (i, 1, 2, 3); for example, Vectors[5] is (5, 1, 2, 3).
        for (int i = 0; i < VectorCount; ++i) Vectors[i] = TVector3D(float(i), 1, 2, 3);
    }
};

// Built on first use and shared by all three benchmarks; main's teardown resets its members.
TScene& Scene() {
    static TScene scene;
    return scene;
}

void ContextSettersByName(benchmark::State& state) {
    TScene& s = Scene();
    // The name strings are built before the loop, so only the setter calls, each given a name, are
    // timed.
    std::vector<std::string> names;
    for (int i = 0; i < VectorCount; ++i) names.push_back(VectorName(i));
    for (auto _ : state) {
        for (int i = 0; i < VectorCount; ++i) s.Context->SetShaderVariable(names[i], &s.Vectors[i], 1);
        // The whole light array goes through one call with the record's type info, so the context
        // walks the fields itself.
        s.Context->SetShaderVariableArrayOfStruct("Lights", &TVelodraShaderLight::TypeInfo(), LightCount, s.Lights);
    }
}

void ContextSettersThroughKeptNames(benchmark::State& state) {
    TScene& s = Scene();
    // Unlike ContextSettersByName, the TShaderVariableRef objects are built once and kept across
    // iterations.
    std::vector<TShaderVariableRef> vectors;
    for (int i = 0; i < VectorCount; ++i) vectors.emplace_back(VectorName(i));
    TShaderVariableRef lights("Lights");
    for (auto _ : state) {
        for (int i = 0; i < VectorCount; ++i) s.Context->SetShaderVariable(vectors[i], &s.Vectors[i], 1);
        s.Context->SetShaderVariableArrayOfStruct(lights, &TVelodraShaderLight::TypeInfo(), LightCount, s.Lights);
    }
}

// The floor: the same uploads with their locations looked up once.
void BareUniformCalls(benchmark::State& state) {
    TScene& s = Scene();
    // Locations are queried once, before the loop, using the GLSL names with their underscores,
    // e.g. "_Lights[2]._X".
    const GLuint program = TVelodraContext::GetCurrentProgram()->Prog();
    std::vector<GLint> vectorLocations;
    for (int i = 0; i < VectorCount; ++i)
        vectorLocations.push_back(glGetUniformLocation(program, ("_" + VectorName(i)).c_str()));
    // Pairs a location with its record field (offset and type) and light index, so the loop can
    // read the value straight out of s.Lights.
    struct TField {
        GLint Location;
        const TRecordField* Field;
        int Light;
    };
    std::vector<TField> fields;
    for (int i = 0; i < LightCount; ++i)
        for (const TRecordField& f : TVelodraShaderLight::TypeInfo().Fields)
            fields.push_back({glGetUniformLocation(program, Format("_Lights[%d]._%s", i, f.Name).c_str()), &f, i});
    for (auto _ : state) {
        for (int i = 0; i < VectorCount; ++i) glUniform4fv(vectorLocations[i], 1, &s.Vectors[i].X);
        for (const TField& f : fields) {
            // The field's address is the byte address of Lights[f.Light] plus the field's offset.
            const auto* p = reinterpret_cast<const std::uint8_t*>(&s.Lights[f.Light]) + f.Field->Offset;
            // Chooses the upload call by the field's type, matching the GLSL declaration: int uses
            // glUniform1i, float uses glUniform1f, and any other type sends four floats.
            switch (f.Field->Type->Kind) {
            case TTypeKind::Integer: glUniform1i(f.Location, *reinterpret_cast<const std::int32_t*>(p)); break;
            case TTypeKind::Float: glUniform1f(f.Location, *reinterpret_cast<const float*>(p)); break;
            default: glUniform4fv(f.Location, 1, reinterpret_cast<const float*>(p)); break;
            }
        }
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(ContextSettersByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(ContextSettersThroughKeptNames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareUniformCalls)->Unit(benchmark::kMicrosecond);

// The teardown resets the context before the target texture it was created from, then both
// shaders.
int main(int argc, char** argv) {
    return bench::RunGLBenchmarks(argc, argv, [] {
        Scene().Context.reset();
        Scene().Target.reset();
        Scene().Pixel.reset();
        Scene().Vertex.reset();
    });
}
