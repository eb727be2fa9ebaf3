/*
 * Builds and queries the definition transform tree. Each node keeps a non-owning owner pointer,
 * whose Id is copied into OwnerId, and a child list that is created on first use and owns its
 * children. Model lookup and the absolute transformation climb the owner chain recursively, while
 * Traverse and FindChildById walk the child lists downward in pre-order. Component names are
 * sanitised and then made unique through one process-wide lookup function, guarded by a mutex.
 */
#include "defs/TransformDef.hpp"

#include "defs/MeshDef.hpp"
#include "defs/ModelDef.hpp"
#include "platform/core/Format.hpp"
#include "platform/comp/Component.hpp"
#include "platform/core/Text.hpp"

#include <mutex>

namespace velodra {

namespace {

// Function-local statics are initialised once, on first use, even with concurrent callers; the
// mutex guards every read and write of the lookup below.
std::mutex& LookupMutex() {
    static std::mutex m;
    return m;
}

TTransformDef::TComponentNameExists& Lookup() {
    static TTransformDef::TComponentNameExists lookup;
    return lookup;
}

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

// Works byte by byte, so each byte of a multi-byte UTF-8 character becomes its own "_". Example:
// "3d-Box" gives "_3d_Box"; an empty Id stays empty.
std::string SanitizeComponentName(const std::string& AId) {
    std::string name = AId;
    for (char& c : name) {
        if (!IsNameChar(c)) c = '_';
    }
    if (!name.empty() && name[0] >= '0' && name[0] <= '9') name.insert(name.begin(), '_');
    return name;
}

TTransformDef::TTransformDef(TCustomDef* AOwner) { SetOwnerInternal(AOwner); }

TTransformDef::~TTransformDef() { ClearChildren(); }

void TTransformDef::SetOwnerInternal(TCustomDef* AOwner) {
    FOwner = AOwner;
    OwnerId = AOwner ? AOwner->Id : std::string();
}

TTransformDef* TTransformDef::GetOwnerTransform() const { return dynamic_cast<TTransformDef*>(FOwner); }

// The child list is created on first use and owns its items; a null transform throws.
std::int32_t TTransformDef::AddChild(TTransformDef* ATransform) {
    if (!ATransform) throw EArgumentOutOfRangeException("AddChild: a transform definition is required");
    if (!FChildren) FChildren = std::make_unique<TChildList>(true);
    if (FChildren->Contains(ATransform)) return -1;
    return FChildren->Add(ATransform);
}

void TTransformDef::RemoveChild(TTransformDef* ATransform) {
    if (FChildren) FChildren->Remove(ATransform);
}

TTransformDef* TTransformDef::ExtractChild(TTransformDef* ATransform) {
    return FChildren ? FChildren->Extract(ATransform) : nullptr;
}

void TTransformDef::ClearChildren() {
    if (FChildren) FChildren->Clear();
}

std::int32_t TTransformDef::AddMesh(TMeshDef* AMesh) { return AddChild(AMesh); }

// Appends "_1" until the lookup reports the name free: with "Box" and "Box_1" taken, the result is
// "Box_1_1". The copy suffix is added after that check, so the final name is not checked again.
std::string TTransformDef::GetQualifiedComponentName() const {
    std::string name = SanitizeComponentName(Id);
    // Bounded: a lookup that claims every name must not hang the caller.
    for (int attempt = 0; attempt < 4096 && ComponentNameExists(name); ++attempt) name += "_1";
    if (CopyCount > 0) name += "_Copy" + std::to_string(CopyCount);
    return name;
}

TModelDef* TTransformDef::GetModel() const {
    if (!FOwner) return nullptr;
    if (auto* model = dynamic_cast<TModelDef*>(FOwner)) return model;
    if (auto* transform = dynamic_cast<TTransformDef*>(FOwner)) return transform->GetModel();
    return nullptr;
}

// Recurses up the owner chain. A root returns its own Transform, and an owner that is not a
// transform throws EInvalidCast.
TMatrix3D TTransformDef::GetAbsoluteTransformation() const {
    if (!FOwner) return Transform;
    const auto* owner = dynamic_cast<const TTransformDef*>(FOwner);
    if (!owner) {
        throw EInvalidCast(Format("GetAbsoluteTransformation: the owner of \"%s\" is a %s, not a transform",
                                  Id, FOwner->ClassName()));
    }
    return Transform * owner->GetAbsoluteTransformation();
}

void TTransformDef::Traverse(bool ADeepTraverse, const TTraverseProc& AProc) {
    if (AProc) TraverseLevel(ADeepTraverse, AProc);
}

// False from AProc ends only this list; the caller's level carries on with its next child. The
// result is always true.
bool TTransformDef::TraverseLevel(bool ADeepTraverse, const TTraverseProc& AProc) {
    if (!FChildren) return true;
    // Index-based: a callback may append children; each index is read afresh.
    for (std::int32_t i = 0; i < FChildren->Count(); ++i) {
        TTransformDef* child = FChildren->Item(i);
        if (!AProc(this, i, child)) break;
        if (ADeepTraverse) child->TraverseLevel(true, AProc);
    }
    return true;
}

// The node itself is never compared, and the walk does not stop at a match.
TTransformDef* TTransformDef::FindChildById(const std::string& AId, bool AThrowException) {
    TTransformDef* found = nullptr;
    Traverse(true, [&](TTransformDef*, std::int32_t, TTransformDef* child) {
        if (SameText(child->Id, AId) || SameText("#" + child->Id, AId)) found = child;
        return true;
    });
    if (!found && AThrowException) throw Exception(Format("transform with id \"%s\" not found", AId));
    return found;
}

// OwnerId is counted as two bytes per UTF-16 unit, and the child list by its capacity.
std::int64_t TTransformDef::GetSize() const {
    std::int64_t size = TCustomDef::GetSize() + 2 * static_cast<std::int64_t>(Utf16Length(OwnerId)) +
                        Properties.GetSize();
    if (FChildren) {
        size += static_cast<std::int64_t>(FChildren->Capacity() * sizeof(void*));
        for (const TTransformDef* child : *FChildren) size += child->GetSize();
    }
    return size;
}

// Installing an empty function restores the default of asking the global component names.
void TTransformDef::SetComponentNameLookup(TComponentNameExists ALookup) {
    std::lock_guard lock(LookupMutex());
    Lookup() = std::move(ALookup);
}

// The lookup is copied under the lock and called outside it. This way a slow lookup does not block
// SetComponentNameLookup, and a lookup that calls it cannot deadlock on the non-recursive mutex.
bool TTransformDef::ComponentNameExists(const std::string& AName) {
    TComponentNameExists lookup;
    {
        std::lock_guard lock(LookupMutex());
        lookup = Lookup();
    }
    // Without an installed lookup, the names of the application's global components are taken.
    return lookup ? lookup(AName) : TComponent::GlobalComponentNameExists(AName);
}

} // namespace velodra
