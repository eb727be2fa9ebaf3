#pragma once
// Model loaders. The class-level operations here move assembled vertex-cache data into mesh
// definitions.
namespace velodra {

class TMeshDef;
class TVertexCache;

class TVelodraLoader {
public:
    virtual ~TVelodraLoader() = default;

    // Textures loaded while this loader runs are shrunk so that no side exceeds this (0: no limit).
    int MaxTextureSize = 0;

    // The loader running on the calling thread, if any.
    static TVelodraLoader* CurrentLoader();
    static void SetCurrentLoader(TVelodraLoader* ALoader);

    // Hands the cache's vertices and triangles (or points) to the mesh, lets the cache attach a
    // material, then computes the attributes the sources did not provide.
    static void LoadDefFromData(TMeshDef* ADef, TVertexCache* ACache);
    // Smooth normals, tangents and binormals, texture coordinates: each unless the cache had them.
    static void AutoCalculateVertexData(TMeshDef* ADef, TVertexCache* ACache);
};

} // namespace velodra
