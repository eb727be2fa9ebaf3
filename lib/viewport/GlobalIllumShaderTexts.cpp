#include "viewport/GlobalIllumShaderTexts.hpp"

#include "viewport/PassShaderTexts.hpp"

namespace velodra {

namespace {
const char* const Version = "#version 430\n\n\n";
}

// One invocation per G-buffer texel: a texel where something was drawn (position w = 1) writes its
// albedo, opaque, into the voxel that holds its world position. Texels of one voxel race; the last
// write wins, which is as good as any for a voxel smaller than the texels that see it.
const std::string& VoxelizeComputeShaderText() {
    static const std::string text = std::string(Version) + R"(layout(local_size_x = 8, local_size_y = 8) in;
uniform sampler2D _PositionTexture;
uniform sampler2D _AlbedoTexture;
uniform int _HasAlbedo;
uniform vec4 _Volume;
uniform int _Resolution;
layout(rgba8, binding = 0) writeonly uniform image3D _Voxels;
void main() {
    ivec2 texel = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = textureSize(_PositionTexture, 0);
    if (texel.x >= size.x || texel.y >= size.y) return;
    vec4 position = texelFetch(_PositionTexture, texel, 0);
    if (position.w < 0.5) return;
    ivec3 voxel = ivec3(floor((position.xyz - _Volume.xyz) / _Volume.w * float(_Resolution)));
    if (any(lessThan(voxel, ivec3(0))) || any(greaterThanEqual(voxel, ivec3(_Resolution)))) return;
    vec3 albedo = vec3(1.0);
    if (_HasAlbedo > 0) {
        ivec2 albedoSize = textureSize(_AlbedoTexture, 0);
        albedo = texelFetch(_AlbedoTexture, texel * albedoSize / size, 0).rgb;
    }
    imageStore(_Voxels, voxel, vec4(albedo, 1.0));
}
)";
    return text;
}

// Six cones over the normal's hemisphere (one along it, five tilted 50 degrees), marched through the
// voxel mips front to back. The mips average (albedo, 1) with empty (0, 0, 0, 0), so a sample is
// premultiplied by its coverage. rgb: the gathered colour times the reflection strength; a: the
// gathered coverage times the shadow strength, at most 1.
const std::string& GlobalIllumPixelShaderText() {
    static const std::string text = std::string(Version) + R"(uniform sampler2D _PositionTexture;
uniform sampler2D _NormalsTexture;
uniform sampler3D _Voxels;
uniform vec4 _Volume;
uniform vec4 _Settings;
in vec4 TEX0;
layout(location = 0) out vec4 o_FragColor;
)" + PassSamplingFunctions() + R"(const float APERTURE = 0.4;
const float TILT = 0.8727;
const float PI = 3.14159265;
vec4 traceCone(vec3 origin, vec3 direction, float voxel, float reach) {
    vec4 gathered = vec4(0.0);
    float distance = voxel;
    while (distance < reach && gathered.a < 0.95) {
        float diameter = max(voxel, 2.0 * APERTURE * distance);
        vec3 uvw = (origin + direction * distance - _Volume.xyz) / _Volume.w;
        if (any(lessThan(uvw, vec3(0.0))) || any(greaterThan(uvw, vec3(1.0)))) break;
        vec4 s = textureLod(_Voxels, uvw, log2(diameter / voxel));
        gathered += (1.0 - gathered.a) * s;
        distance += diameter * 0.5;
    }
    return gathered;
}
void main() {
    vec2 uv = TEX0.xy;
    vec4 position = tex2D(_PositionTexture, uv);
    vec3 normal = tex2D(_NormalsTexture, uv).xyz;
    if (position.w < 0.5 || dot(normal, normal) < 0.25) {
        o_FragColor = vec4(0.0);
        return;
    }
    normal = normalize(normal);
    float voxel = _Volume.w / _Settings.x;
    vec3 tangent = normalize(cross(normal, abs(normal.y) < 0.9 ? vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0)));
    vec3 bitangent = cross(normal, tangent);
    vec3 origin = position.xyz + normal * voxel;
    float reach = _Volume.w * 0.3;
    vec4 sum = 0.25 * traceCone(origin, normal, voxel, reach);
    for (int i = 0; i < 5; ++i) {
        float turn = float(i) * 2.0 * PI / 5.0;
        vec3 side = cos(turn) * tangent + sin(turn) * bitangent;
        sum += 0.15 * traceCone(origin, normalize(cos(TILT) * normal + sin(TILT) * side), voxel, reach);
    }
    o_FragColor = vec4(sum.rgb * _Settings.z, min(sum.a * _Settings.y, 1.0));
}
)";
    return text;
}

} // namespace velodra
