#pragma once
// TMatrix: a 3x3 matrix of 32-bit floats (row after row), the value of a mat3 shader constant.

namespace velodra {

struct TMatrix {
    float M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    constexpr float& operator()(int ARow, int ACol) { return M[ARow][ACol]; }
    constexpr float operator()(int ARow, int ACol) const { return M[ARow][ACol]; }
    constexpr bool operator==(const TMatrix&) const = default;
};

} // namespace velodra
