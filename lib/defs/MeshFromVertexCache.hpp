#pragma once
// Moving what a vertex cache assembled into a mesh definition: the last step of every loader that
// builds meshes from separate sources and polygons, and of the demonstration's model builder.
namespace velodra {

class TMeshDef;
class TVertexCache;

// Hands the cache's vertices and triangles (or points) to the mesh, lets the cache attach a
// material, then computes the attributes the sources did not provide. Nothing happens without a
// mesh, a cache or vertices.
void LoadDefFromData(TMeshDef* ADef, TVertexCache* ACache);
// Smooth normals, tangents and binormals, texture coordinates: each unless the cache had them.
void AutoCalculateVertexData(TMeshDef* ADef, TVertexCache* ACache);

} // namespace velodra
