/*
 * Builds a vertex buffer of a new format and length from an existing one, copying each element
 * that both formats share, vertex by vertex, in the order given by VertexPackingOrder. Elements
 * that only one of the two formats has are skipped.
 */
#include "defs/VertexRepack.hpp"

#include <algorithm>
#include <cstring>

namespace velodra {

std::unique_ptr<TVertexBuffer> RepackVertices(const TVertexBuffer& ASource, TVertexFormats AFormat,
                                              std::int64_t ALength) {
    auto target = std::make_unique<TVertexBuffer>(AFormat, ALength);
    // A longer target leaves its extra vertices uncopied; a shorter one truncates the source.
    const std::int64_t count = std::min(ALength, ASource.Length());
    const TVertexFormats sourceFormat = ASource.Format();
    for (TVertexFormat element : VertexPackingOrder) {
        if (!AFormat.Contains(element) || !sourceFormat.Contains(element)) continue;
        const std::size_t size = VertexElementSize(element);
        // An element can sit at different offsets in the two layouts, so each side uses its own
        // offset.
        const std::size_t from = ASource.ElementOffset(element), to = target->ElementOffset(element);
        for (std::int64_t v = 0; v < count; ++v) {
            // Byte position is vertex number times vertex size plus element offset: vertex 2 in a
            // 32-byte layout with the element at 12 starts at byte 76.
            std::memcpy(target->Buffer() + static_cast<std::size_t>(v) * target->VertexSize() + to,
                        ASource.Buffer() + static_cast<std::size_t>(v) * ASource.VertexSize() + from, size);
        }
    }
    return target;
}

} // namespace velodra
