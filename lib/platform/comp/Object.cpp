/*
 * Keeps the process-wide registry of metaclasses and answers class and property lookups. Each
 * TMetaClass adds itself to the table when constructed, after its initializer has filled its
 * properties, and removes itself when destroyed. Metaclasses live as function-local statics in
 * StaticClass. Inheritance and property lookups walk FParent from a class up to TObject's
 * metaclass, which has no parent.
 */
#include "platform/comp/Object.hpp"

#include "platform/comp/Property.hpp"
#include "platform/core/Exceptions.hpp"
#include "platform/core/Format.hpp"

#include <algorithm>
#include <mutex>

namespace velodra {

namespace {

struct TClassTable {
    std::mutex Lock;
    std::vector<const TMetaClass*> Classes;
};

TClassTable& ClassTable() {
    static TClassTable table;
    return table;
}

} // namespace

const TMetaClass& TObject::StaticClass() {
    // The root class has no parent, no virtual constructor and no properties.
    static const TMetaClass meta("TObject", "Platform.Component", nullptr, nullptr, nullptr);
    return meta;
}

const std::string& TObject::ClassName() const { return ClassType().ClassName(); }

std::string TObject::QualifiedClassName() const { return ClassType().QualifiedClassName(); }

bool TObject::InheritsFrom(const TMetaClass& AClass) const { return ClassType().InheritsFrom(AClass); }

TMetaClass::TMetaClass(std::string AName, std::string AUnit, const TMetaClass* AParent, TFactory AFactory,
                       TInitializer AInitialize)
    : FName(std::move(AName)), FUnit(std::move(AUnit)), FParent(AParent), FFactory(AFactory) {
    // The initializer runs before the metaclass joins the table, so FindClass cannot find a class
    // whose properties are still being registered.
    if (AInitialize) AInitialize(*this);
    TClassTable& table = ClassTable();
    std::lock_guard guard(table.Lock);
    table.Classes.push_back(this);
}

TMetaClass::~TMetaClass() {
    TClassTable& table = ClassTable();
    std::lock_guard guard(table.Lock);
    // Removing the entry at static destruction keeps FindClass from returning a destroyed
    // metaclass.
    std::erase(table.Classes, this);
}

// Example: TControl3D in unit "Platform.Control3D" gives "Platform.Control3D.TControl3D".
std::string TMetaClass::QualifiedClassName() const { return FUnit.empty() ? FName : FUnit + "." + FName; }

bool TMetaClass::InheritsFrom(const TMetaClass& AClass) const {
    for (const TMetaClass* c = this; c; c = c->FParent) {
        if (c == &AClass) return true;
    }
    return false;
}

TComponent* TMetaClass::CreateInstance(TComponent* AOwner) const {
    if (!FFactory) throw Exception(Format("class %s cannot be instantiated", FName));
    return FFactory(AOwner);
}

const TPropertyInfo* TMetaClass::FindProperty(std::string_view AName) const {
    for (const TMetaClass* c = this; c; c = c->FParent) {
        for (const auto& p : c->FProperties) {
            // The comparison is exact and case-sensitive, and the nearest class wins.
            if (p->Name() == AName) return p.get();
        }
    }
    return nullptr;
}

std::vector<const TPropertyInfo*> TMetaClass::Properties() const {
    std::vector<const TMetaClass*> chain;
    for (const TMetaClass* c = this; c; c = c->FParent) chain.push_back(c);
    std::vector<const TPropertyInfo*> result;
    // Goes root first; a redeclared name replaces the ancestor's entry in place. Example: Name and
    // Tag in TComponent, and a subclass redeclaring Tag and adding X, give Name, Tag (the
    // subclass's), X.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const auto& p : (*it)->FProperties) {
            auto same = std::find_if(result.begin(), result.end(),
                                     [&](const TPropertyInfo* q) { return q->Name() == p->Name(); });
            if (same != result.end()) *same = p.get();
            else result.push_back(p.get());
        }
    }
    return result;
}

void TMetaClass::AddProperty(std::unique_ptr<TPropertyInfo> AProperty) {
    if (!AProperty) return;
    for (const auto& p : FProperties) {
        // Only this class's own list is checked, so reusing an ancestor's name is allowed.
        if (p->Name() == AProperty->Name()) {
            throw Exception(Format("property \"%s\" is registered twice in %s", AProperty->Name(), FName));
        }
    }
    FProperties.push_back(std::move(AProperty));
}

const TMetaClass* TMetaClass::FindClass(std::string_view AName) {
    TClassTable& table = ClassTable();
    std::lock_guard guard(table.Lock);
    // Plain names are tried across all classes before qualified ones. Among classes sharing a
    // plain name, the first registered wins.
    for (const TMetaClass* c : table.Classes) {
        if (c->FName == AName) return c;
    }
    for (const TMetaClass* c : table.Classes) {
        if (c->QualifiedClassName() == AName) return c;
    }
    return nullptr;
}

} // namespace velodra
