#pragma once
// The common base of every definition, and the free-form value maps definitions carry.
#include "platform/core/Value.hpp"
#include "platform/json/JsonValue.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velodra {

class TModelDef;

// Class identity of a definition: its short class name and the size of one instance.
#define VELODRA_DEF_CLASS(ClassType)                                                              \
public:                                                                                           \
    const char* ClassName() const override { return #ClassType; }                                 \
    std::int64_t InstanceSize() const override { return static_cast<std::int64_t>(sizeof(ClassType)); }

// Named values in insertion order; setting an existing name replaces its value in place.
class TValueMap {
public:
    using Entry = std::pair<std::string, TValue>;

    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    bool ContainsKey(const std::string& AKey) const;
    // The value or an empty TValue.
    TValue Get(const std::string& AKey) const;
    bool TryGetValue(const std::string& AKey, TValue& AValue) const;
    void Set(const std::string& AKey, TValue AValue);
    bool Remove(const std::string& AKey);
    void Clear() { FItems.clear(); }
    const std::vector<Entry>& Items() const { return FItems; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    // Bytes the names and values take, strings counted as UTF-16.
    std::int64_t GetSize() const;

private:
    std::vector<Entry> FItems;
};

// Free-form properties of a transform definition.
class TProperties : public TValueMap {};

class TCustomDef {
public:
    TCustomDef() = default;
    virtual ~TCustomDef() = default;
    TCustomDef(const TCustomDef&) = delete;
    TCustomDef& operator=(const TCustomDef&) = delete;

    std::string Id;

    virtual const char* ClassName() const { return "TCustomDef"; }
    virtual std::int64_t InstanceSize() const { return static_cast<std::int64_t>(sizeof(TCustomDef)); }
    // "Velodra.DefTypes.TMeshDef": the unit and the class.
    virtual std::string QualifiedClassName() const;

    // Estimated memory use in bytes: the instance plus 2 bytes per character of Id; subclasses add
    // their lists, arrays and sub-definitions.
    virtual std::int64_t GetSize() const;
    // The asset package the definition belongs to; classes that belong to one override it.
    virtual void* GetAssetsPackage();
    // Document form. ToJSON builds a new object in ADocument: "Type" (the qualified class name) and
    // "Id", then each derived class appends its own members after its base class's.
    virtual TJSONValue ToJSON(TJSONDocument& ADocument) const;
    // Fills the definition from an object of that form; AModel is the model being read (lookups
    // by id, the pending list). Derived classes read their base class's part first.
    virtual void FromJSON(TModelDef* AModel, const TJSONValue& AValue);
    // Settles references that could not be found while reading; true when nothing is left to do.
    virtual bool LateResolveFromJSON(TModelDef* AModel, const TJSONValue& AValue);
};

// Descriptive tags with typed accessors.
class TMetaDef : public TCustomDef {
    VELODRA_DEF_CLASS(TMetaDef)
public:
    TValueMap Tags;

    TValue GetTag(const std::string& AName) const { return Tags.Get(AName); }
    void SetTag(const std::string& AName, TValue AValue) { Tags.Set(AName, std::move(AValue)); }
    std::string GetTagAsString(const std::string& AName) const;
    void SetTagAsString(const std::string& AName, const std::string& AValue) { Tags.Set(AName, AValue); }
    std::int64_t GetTagAsInt(const std::string& AName) const;
    void SetTagAsInt(const std::string& AName, std::int64_t AValue) { Tags.Set(AName, AValue); }
    double GetTagAsFloat(const std::string& AName) const;
    void SetTagAsFloat(const std::string& AName, double AValue) { Tags.Set(AName, AValue); }
    bool GetTagAsBool(const std::string& AName) const;
    void SetTagAsBool(const std::string& AName, bool AValue) { Tags.Set(AName, AValue); }
    void Clear() { Tags.Clear(); }
    std::int64_t GetSize() const override;
    // The tags follow the common members, one member per tag; reading turns every member into a tag.
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;

};

// Meta data of a model: tag-backed title, description, author, licence and counts.
class TModelMetaDef : public TMetaDef {
    VELODRA_DEF_CLASS(TModelMetaDef)
public:
    std::string Title() const { return GetTagAsString("Title"); }
    void SetTitle(const std::string& AValue) { SetTagAsString("Title", AValue); }
    std::string Descr() const { return GetTagAsString("Descr"); }
    void SetDescr(const std::string& AValue) { SetTagAsString("Descr", AValue); }
    std::string Author() const { return GetTagAsString("Author"); }
    void SetAuthor(const std::string& AValue) { SetTagAsString("Author", AValue); }
    std::string License() const { return GetTagAsString("License"); }
    void SetLicense(const std::string& AValue) { SetTagAsString("License", AValue); }
    std::int64_t Polygons() const { return GetTagAsInt("Polygons"); }
    void SetPolygons(std::int64_t AValue) { SetTagAsInt("Polygons", AValue); }
    std::int64_t Vertices() const { return GetTagAsInt("Vertices"); }
    void SetVertices(std::int64_t AValue) { SetTagAsInt("Vertices", AValue); }
    bool MobileSuitable() const { return GetTagAsBool("MobileSuitable"); }
    void SetMobileSuitable(bool AValue) { SetTagAsBool("MobileSuitable", AValue); }
};

// Extension data attached to a definition.
class TExtensionDef : public TCustomDef {
    VELODRA_DEF_CLASS(TExtensionDef)
public:
    TProperties Properties;
    std::int64_t GetSize() const override { return TCustomDef::GetSize() + Properties.GetSize(); }
    TJSONValue ToJSON(TJSONDocument& ADocument) const override;
    void FromJSON(TModelDef* AModel, const TJSONValue& AValue) override;
};

} // namespace velodra
