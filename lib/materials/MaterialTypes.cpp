/*
 * Implements the out-of-line parts of the pool types. It provides the bounds check both pools
 * share, instantiated here for both entry kinds. Each bitmap entry forwards every change of its
 * bitmap to its pool's update event. SetPixelFormat rebuilds the bitmap only when the format
 * actually differs. Assign copies from a bitmap entry into either kind of entry.
 */
#include "materials/MaterialTypes.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

namespace velodra {

template <class TEntry> std::size_t TVelodraPoolEntries<TEntry>::CheckedIndex(int AIndex) const {
    // Any index outside 0..Count-1 raises EListError, which covers Items and Delete on both pools.
    if (AIndex < 0 || AIndex >= Count())
        throw EListError(velodra::Format("list index out of bounds (%d)", static_cast<std::int64_t>(AIndex)));
    return static_cast<std::size_t>(AIndex);
}

// Explicit instantiation is needed because CheckedIndex is defined in this file, not in the
// header.
template class TVelodraPoolEntries<TVelodraBitmapPoolEntry>;
template class TVelodraPoolEntries<TVelodraTexturePoolEntry>;

TVelodraBitmapPoolEntry::TVelodraBitmapPoolEntry(TVelodraBitmapPool* APool)
    : FPool(APool), FBitmap(std::make_unique<TVelodraTextureBitmap>()) {
    // The bitmap lives exactly as long as this entry, and the entry as long as its pool.
    FBitmap->AddChangeHandler([this](TBitmap&) {
        // A null pool or an unset OnUpdate makes the change a no-op.
        if (FPool && FPool->OnUpdate) FPool->OnUpdate(*FPool);
    });
}

void TVelodraBitmapPoolEntry::SetPixelFormat(TPixelFormatEx AInternalFormat, TPixelFormatEx AFormat,
                                             TVelodraTextureDataType ADataType) {
    InternalFormat = AInternalFormat;
    Format = AFormat;
    DataType = ADataType;
    TVelodraTextureBitmap& bitmap = *FBitmap;
    // The rebuild is skipped only for a non-empty bitmap whose three settings already match. An
    // empty bitmap always goes through setup, even when the values are the same.
    if (!bitmap.IsEmpty() && bitmap.Components() == AInternalFormat && bitmap.Format() == AFormat &&
        bitmap.DataType() == ADataType)
        return;
    bitmap.BeginSetup();
    bitmap.SetComponents(AInternalFormat);
    bitmap.SetFormat(AFormat);
    bitmap.SetDataType(ADataType);
    bitmap.EndSetup();
}

void TVelodraBitmapPoolEntry::Assign(const TVelodraBitmapPoolEntry& ASource) {
    if (&ASource == this) return;
    // Only the shared settings base is assigned here; the bitmap is handled separately because it
    // is owned through its own pointer.
    static_cast<TVelodraPoolEntrySettings&>(*this) = ASource;
    FBitmap->Assign(ASource.Bitmap());
    SetProtectFormatSettings(ASource.ProtectFormatSettings());
}

void TVelodraTexturePoolEntry::Assign(const TVelodraBitmapPoolEntry& ASource) {
    static_cast<TVelodraPoolEntrySettings&>(*this) = ASource;
    // The entry keeps a pointer into the source entry's bitmap, so it stays valid only as long as
    // that bitmap does.
    Texture = &ASource.Bitmap().GetVelodraTexture();
}

int TVelodraTexturePool::IndexOfTexture(const TTexture* ATexture) const {
    // Scans in order and stops at the first match; a null ATexture matches entries that have no
    // texture yet.
    for (int i = 0; i < Count(); ++i)
        if (Items(i).Texture == ATexture) return i;
    return -1;
}

} // namespace velodra
