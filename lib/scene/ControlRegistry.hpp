#pragma once
// The registry a scene control keeps of controls by qualified name, in the order they were added.
// Its entries are plain references. Each one also remembers the control as the component it is, so
// that a deleted control's entries can be found by comparing component pointers only (when its
// deletion is announced, the control's own part is gone already).
#include <string>
#include <string_view>
#include <vector>

namespace velodra {

class TComponent;
class TVelodraControl;

class TControlRegistry {
public:
    struct TEntry {
        std::string Name;
        TVelodraControl* Control = nullptr;
        const TComponent* Identity = nullptr;
    };

    int Count() const { return static_cast<int>(FEntries.size()); }
    bool ContainsKey(std::string_view AName) const { return Find(AName) != FEntries.end(); }
    // nullptr when the key is not there.
    TVelodraControl* TryGetValue(std::string_view AName) const;
    // The caller makes sure the key is new.
    void Add(std::string AName, TVelodraControl* AControl, const TComponent* AIdentity);
    // False when the key was not there.
    bool Remove(std::string_view AName);
    // Removes every entry of that component; false when there was none.
    bool RemoveComponent(const TComponent* AIdentity);
    void Clear() { FEntries.clear(); }

    auto begin() const { return FEntries.begin(); }
    auto end() const { return FEntries.end(); }
    const std::vector<TEntry>& Entries() const { return FEntries; }

private:
    std::vector<TEntry>::const_iterator Find(std::string_view AName) const;

    std::vector<TEntry> FEntries;
};

} // namespace velodra
