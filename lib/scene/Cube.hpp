#pragma once
// TVelodraCube: a unit cube from -0.5 to 0.5 on every axis, built in code as a static mesh of its
// own definition (drawn from the definition's GPU buffer). Each face is a grid of quads with its
// face normal, one colour per face and texture coordinates spanning the face; sky boxes build on it.
#include "scene/Mesh.hpp"

namespace velodra {

class TVelodraCube : public TVelodraMesh {
    VELODRA_CLASS(TVelodraCube, TVelodraMesh)
public:
    // Face colours in face order -Y, +Y, +Z, -Z, +X, -X.
    static constexpr TAlphaColor FaceColors[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                                  0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFF00u};

    explicit TVelodraCube(TComponent* AOwner);

    // Registered: SubdivisionsWidth, SubdivisionsHeight, SubdivisionsDepth.
    static void RegisterProperties(TPropertyRegistrar<TVelodraCube>& R);

    int SubdivisionsWidth() const { return FSubdivisionsWidth; }
    int SubdivisionsHeight() const { return FSubdivisionsHeight; }
    int SubdivisionsDepth() const { return FSubdivisionsDepth; }
    // A value of 0 or less becomes 1; a change rebuilds the cube.
    void SetSubdivisionsWidth(int AValue) { SetSubdivision(FSubdivisionsWidth, AValue); }
    void SetSubdivisionsHeight(int AValue) { SetSubdivision(FSubdivisionsHeight, AValue); }
    void SetSubdivisionsDepth(int AValue) { SetSubdivision(FSubdivisionsDepth, AValue); }

    // Fills the mesh data with 4 x 2 x (W*D + D*H + W*H) vertices and 6 x 2 x (...) indices; a static
    // cube then hands them to its definition and empties the mesh data.
    virtual void RebuildMesh();

private:
    void SetSubdivision(int& AField, int AValue);

    int FSubdivisionsWidth = 1;
    int FSubdivisionsHeight = 1;
    int FSubdivisionsDepth = 1;
};

} // namespace velodra
