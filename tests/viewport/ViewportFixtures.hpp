/*
 * Supplies a vertex shader that applies a four-row transform and a test square control that draws
 * one unit quad through its context with a custom material whose pixel shader writes the five
 * targets of the renderer fixtures. The square counts each Render call before it can fail, so a
 * test can tell a draw that threw from one that never ran.
 */
#pragma once
// Scene objects for viewport tests.
#include "RendererFixtures.hpp"

#include "platform/scene/Control3D.hpp"

namespace velodra::test {

// Each clip coordinate is the dot product of the homogeneous position with one of the four rows in
// _MVP, so the matrix arrives as four row vectors.
inline const char* const CameraVertexShader = "#version 430\n"
                                       "in vec3 a_Position;\n"
                                       "in vec4 a_Color;\n"
                                       "uniform vec4 _MVP[4];\n"
                                       "out vec4 v_Color;\n"
                                       "void main() { v_Color = a_Color; vec4 p = vec4(a_Position, 1.0);\n"
                                       "  gl_Position = vec4(dot(p, _MVP[0]), dot(p, _MVP[1]), dot(p, _MVP[2]), dot(p, _MVP[3])); }\n";

// A flat square of one unit in its own XY plane, seen from both sides; it counts its draws and can
// be told to fail.
class TTestSquare : public TControl3D {
public:
    TTestSquare(TComponent* AOwner, TAlphaColor AColor) : TControl3D(AOwner), Color(AColor) {
        SetTwoSide(true);
        // Points the material at the MVP variable that Vertex declares as a four-slot Matrix, for
        // the model-view-projection matrix.
        Material.ModelViewProjectionName = "MVP";
    }
    void Render() override {
        // Counted before the Fail check, so a render told to fail still shows up in Draws.
        ++Draws;
        if (Fail) throw Exception("square broke");
        // The buffers start empty and are rebuilt on every draw; AddQuad fills them with one quad
        // from -0.5 to 0.5 on each axis in Color.
        TVertexBuffer vertices(PositionColor(), 0);
        TIndexBuffer indices(0, TIndexFormat::UInt16);
        AddQuad(vertices, indices, -0.5f, -0.5f, 0.5f, 0.5f, Color);
        GetContext()->DrawTriangles(vertices, indices, &Material, 1.0f);
    }
    TAlphaColor Color;
    int Draws = 0;
    bool Fail = false;
    // Vertex and Pixel are declared before Material, so they are built before Material takes their
    // addresses and are destroyed after it.
    TContextShader Vertex{TContextShaderKind::VertexShader, "square.vs",
                          {GLSL(CameraVertexShader, {{"MVP", TContextShaderVariableKind::Matrix, 0, 4}})}};
    TContextShader Pixel{TContextShaderKind::PixelShader, "square.ps", {GLSL(FiveTargetsPixelShader)}};
    TCustomMaterial Material{&Vertex, &Pixel};
};

} // namespace velodra::test
