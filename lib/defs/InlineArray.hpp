/*
 * Stores the first N elements in a fixed std::array and any beyond them in a std::vector, with
 * FSize counting both, so element i lives in FInline[i] when i < N and in FOverflow[i - N]
 * otherwise. Every change of length goes through push_back, pop_back or clear, which keep
 * FOverflow's length at max(0, FSize - N); indexing, both comparisons and the read-only iterator
 * rely on that split.
 */
#pragma once
// A growable array that keeps its first N elements inside the object, so that small per-vertex
// lists (texture coordinates, colours) cost no heap allocation.
#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace velodra {

template <typename T, std::size_t N> class TInlineArray {
public:
    TInlineArray() = default;
    TInlineArray(std::initializer_list<T> AItems) {
        for (const T& item : AItems) push_back(item);
    }
    TInlineArray(const std::vector<T>& AItems) {
        for (const T& item : AItems) push_back(item);
    }

    std::size_t size() const { return FSize; }
    bool empty() const { return FSize == 0; }
    // Inline slots keep their old values; only FSize marks them unused, and the next push_back
    // overwrites them.
    void clear() {
        FSize = 0;
        FOverflow.clear();
    }
    // Example with N = 4 and six elements: resize(3) pops the two overflow elements and then one
    // inline one; resize(8) from there puts one copy of AValue in inline slot 3 and four more in
    // FOverflow.
    void resize(std::size_t ASize, const T& AValue = T()) {
        while (FSize > ASize) pop_back();
        while (FSize < ASize) push_back(AValue);
    }
    void push_back(const T& AItem) {
        if (FSize < N) {
            FInline[FSize] = AItem;
        } else {
            FOverflow.push_back(AItem);
        }
        ++FSize;
    }
    // Empty is a no-op. A vector element is dropped only when the last element lies past N; an
    // inline one just falls outside FSize.
    void pop_back() {
        if (FSize == 0) return;
        if (FSize > N) FOverflow.pop_back();
        --FSize;
    }
    // The part is chosen by AIndex alone: with N = 4, index 5 reads FOverflow[1].
    T& operator[](std::size_t AIndex) { return AIndex < N ? FInline[AIndex] : FOverflow[AIndex - N]; }
    const T& operator[](std::size_t AIndex) const { return AIndex < N ? FInline[AIndex] : FOverflow[AIndex - N]; }
    T& front() { return (*this)[0]; }
    const T& front() const { return (*this)[0]; }

    // Compares element by element with ==, so T needs operator== but not !=.
    bool operator==(const TInlineArray& B) const {
        if (FSize != B.FSize) return false;
        for (std::size_t i = 0; i < FSize; ++i)
            if (!((*this)[i] == B[i])) return false;
        return true;
    }

    bool operator==(const std::vector<T>& B) const {
        if (FSize != B.size()) return false;
        for (std::size_t i = 0; i < FSize; ++i)
            if (!((*this)[i] == B[i])) return false;
        return true;
    }

    // Iteration by index keeps the two storage parts transparent.
    class const_iterator {
    public:
        // Holds the array's address and an index, so each dereference goes through operator[] and
        // follows FOverflow even after its storage moves.
        const_iterator(const TInlineArray* AOwner, std::size_t AIndex) : FOwner(AOwner), FIndex(AIndex) {}
        const T& operator*() const { return (*FOwner)[FIndex]; }
        const_iterator& operator++() { ++FIndex; return *this; }
        // Only the indices are compared, not the owners.
        bool operator!=(const const_iterator& B) const { return FIndex != B.FIndex; }
        bool operator==(const const_iterator& B) const { return FIndex == B.FIndex; }
    private:
        const TInlineArray* FOwner;
        std::size_t FIndex;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, FSize}; }

private:
    std::array<T, N> FInline{};
    std::size_t FSize = 0;
    std::vector<T> FOverflow;
};

} // namespace velodra
