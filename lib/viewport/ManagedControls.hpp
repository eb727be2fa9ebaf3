#pragma once
// The 3D controls a render pass draws exclusively (allowed) or leaves out (ignored).
#include <memory>
#include <string>
#include <vector>

namespace velodra {

class TComponent;
class TControl3D;

struct TVelodraManagedControl {
    std::string DisplayName;
    TControl3D* Control = nullptr; // not owned; cleared when the control is freed
};

class TVelodraManagedControls {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EArgumentOutOfRangeException for an index outside 0 .. Count() - 1.
    TVelodraManagedControl& GetManagedControl(int AIndex);
    TVelodraManagedControl& Add(TControl3D* AControl);
    // -1 when no item holds the control.
    int IndexOf(const TControl3D* AControl) const;
    bool Contains(const TControl3D* AControl) const { return AControl && IndexOf(AControl) >= 0; }
    // Removes the items of the control; false when there was none.
    bool Remove(const TControl3D* AControl);
    // A component is being freed: every item that refers to it lets it go.
    void RemovalNotification(const TComponent* AComponent);

private:
    std::vector<TVelodraManagedControl> FItems;
};

} // namespace velodra
