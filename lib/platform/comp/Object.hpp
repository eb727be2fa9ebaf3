#pragma once
// The root of the framework's class tree and its light-weight run-time class information. Every class
// that declares VELODRA_CLASS in its body (and VELODRA_IMPLEMENT_CLASS in its source, see
// ClassRegistration.hpp) has a metaclass: its name, its unit, its parent class, a virtual constructor
// for component classes, and the properties it registers. Class references are `const TMetaClass&`.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velodra {

class TComponent;
class TMetaClass;
class TPropertyInfo;

// Declares the metaclass of a class. Put it first in the class body; it leaves the access public.
#define VELODRA_CLASS(Cls, ParentCls)                                                                  \
public:                                                                                                \
    using inherited = ParentCls;                                                                       \
    static const ::velodra::TMetaClass& StaticClass();                                                 \
    const ::velodra::TMetaClass& ClassType() const override { return StaticClass(); }

class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    static const TMetaClass& StaticClass();
    // The class of the instance. A subclass without VELODRA_CLASS reports its nearest declared ancestor.
    virtual const TMetaClass& ClassType() const { return StaticClass(); }

    const std::string& ClassName() const;
    // "Unit.TClass", e.g. "Platform.Control3D.TControl3D".
    std::string QualifiedClassName() const;
    // True when the instance's class is AClass or derives from it.
    bool InheritsFrom(const TMetaClass& AClass) const;
    template <class T> bool Is() const { return InheritsFrom(T::StaticClass()); }

    // The object's identity number: its address.
    std::uintptr_t ObjectId() const { return reinterpret_cast<std::uintptr_t>(this); }
    virtual std::string ToString() const { return ClassName(); }
};

class TMetaClass {
public:
    // Virtual constructor of a component class.
    using TFactory = TComponent* (*)(TComponent* AOwner);
    // Fills the property list while the metaclass is built.
    using TInitializer = void (*)(TMetaClass& AClass);

    // Registers the class for FindClass; AInitialize (optional) registers its properties.
    TMetaClass(std::string AName, std::string AUnit, const TMetaClass* AParent, TFactory AFactory,
               TInitializer AInitialize);
    ~TMetaClass();
    TMetaClass(const TMetaClass&) = delete;
    TMetaClass& operator=(const TMetaClass&) = delete;

    const std::string& ClassName() const { return FName; }
    const std::string& UnitName() const { return FUnit; }
    std::string QualifiedClassName() const;
    const TMetaClass* ClassParent() const { return FParent; }
    // True when this class is AClass or derives from it.
    bool InheritsFrom(const TMetaClass& AClass) const;

    bool CanCreate() const { return FFactory != nullptr; }
    // A new instance owned by AOwner; raises Exception for a class that has no virtual constructor.
    TComponent* CreateInstance(TComponent* AOwner) const;

    // The property of that exact name, looked up from this class towards the root (a subclass may
    // redeclare a name); nullptr when there is none.
    const TPropertyInfo* FindProperty(std::string_view AName) const;
    // Every property of the class, the root's first; a redeclared name appears once, as redeclared.
    std::vector<const TPropertyInfo*> Properties() const;
    const std::vector<std::unique_ptr<TPropertyInfo>>& OwnProperties() const { return FProperties; }
    // Used while the metaclass is built; a name the class registered already raises Exception.
    void AddProperty(std::unique_ptr<TPropertyInfo> AProperty);

    // A registered class by class name ("TControl3D") or qualified name; nullptr when unknown.
    static const TMetaClass* FindClass(std::string_view AName);

private:
    std::string FName;
    std::string FUnit;
    const TMetaClass* FParent;
    TFactory FFactory;
    std::vector<std::unique_ptr<TPropertyInfo>> FProperties;
};

} // namespace velodra
