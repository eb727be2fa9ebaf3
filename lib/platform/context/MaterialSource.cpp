#include "platform/context/MaterialSource.hpp"

#include "platform/comp/ClassRegistration.hpp"

#include <algorithm>

namespace velodra {

VELODRA_IMPLEMENT_CLASS(TMaterialSource, "Platform.Materials")

TMaterialSource::TMaterialSource(TComponent* AOwner, TMaterialFactory ACreateMaterial) : TComponent(AOwner) {
    if (!ACreateMaterial) throw Exception("TMaterialSource - no material factory");
    FMaterial = ACreateMaterial(*this);
    if (!FMaterial) throw Exception("TMaterialSource - the material factory made no material");
    FMaterial->FSource = this;
}

TMaterialSource::~TMaterialSource() {
    Destroying();
    std::vector<TUserLink> users;
    users.swap(FUsers);
    for (const TUserLink& link : users) link.User->MaterialSourceDestroyed(this);
    // The material may still report a change while it goes: there is nobody left to tell.
    FMaterial->FSource = nullptr;
    FMaterial.reset();
}

bool TMaterialSource::IsLinked(const IMaterialSourceUser* AUser) const {
    return std::any_of(FUsers.begin(), FUsers.end(), [&](const TUserLink& L) { return L.User == AUser; });
}

void TMaterialSource::AddUser(IMaterialSourceUser* AUser, TComponent* AUserComponent) {
    if (!AUser || IsLinked(AUser)) return;
    FUsers.push_back({AUser, AUserComponent});
    if (AUserComponent) FreeNotification(AUserComponent);
}

void TMaterialSource::RemoveUser(IMaterialSourceUser* AUser) {
    const auto it = std::find_if(FUsers.begin(), FUsers.end(), [&](const TUserLink& L) { return L.User == AUser; });
    if (it == FUsers.end()) return;
    // The free-notification link stays: the user may rely on it to learn that the source goes.
    FUsers.erase(it);
}

void TMaterialSource::NotifyUsers() {
    if (IsDestroying()) return;
    const std::vector<TUserLink> users = FUsers;
    for (const TUserLink& link : users)
        if (IsLinked(link.User)) link.User->MaterialChanged(*this);
}

void TMaterialSource::Notification(TComponent* AComponent, TOperation AOperation) {
    inherited::Notification(AComponent, AOperation);
    // Only the pointer is compared: the user is in the middle of its destruction.
    if (AOperation == TOperation::opRemove)
        std::erase_if(FUsers, [&](const TUserLink& L) { return L.Component == AComponent; });
}

} // namespace velodra
