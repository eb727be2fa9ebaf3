/*
 * Implements the message manager as a map from the exact dynamic message type to subscriptions
 * kept in subscription order. Every operation except SubscriberCount first checks that it runs on
 * the main thread and throws Exception otherwise, because the map has no lock. SendMessage takes a
 * snapshot of the ids and looks each one up again before calling it, so handlers may subscribe or
 * unsubscribe during a send.
 */
#include "platform/sys/MessageManager.hpp"

#include "platform/core/Exceptions.hpp"
#include "platform/sys/MainThread.hpp"

#include <algorithm>
#include <string>

namespace velodra {

TMessageManager& TMessageManager::DefaultManager() {
    static TMessageManager manager;
    return manager;
}

void TMessageManager::CheckMainThread(const char* AOperation) {
    if (!TMainThread::IsCurrent())
        throw Exception(std::string("TMessageManager.") + AOperation + " called from a thread that is not the main thread");
}

TMessageSubscriptionId TMessageManager::SubscribeToMessage(std::type_index AMessageClass, TMessageListener AListener) {
    CheckMainThread("SubscribeToMessage");
    if (!AListener) return 0;
    // The id is pre-incremented, so the first subscription gets 1 and 0 stays free to mean none.
    FSubscriptions[AMessageClass].push_back({++FLastId, std::move(AListener)});
    return FLastId;
}

void TMessageManager::Unsubscribe(std::type_index AMessageClass, TMessageSubscriptionId AId) {
    CheckMainThread("Unsubscribe");
    const auto it = FSubscriptions.find(AMessageClass);
    if (it == FSubscriptions.end()) return;
    // Only the matching id is erased. An emptied vector stays in the map, and SubscriberCount then
    // reports 0.
    std::erase_if(it->second, [&](const TSubscription& S) { return S.Id == AId; });
}

void TMessageManager::SendMessage(TObject* ASender, const TMessage& AMessage) {
    CheckMainThread("SendMessage");
    // typeid of a polymorphic reference gives the dynamic type, so a subclass of
    // TContextResetMessage does not reach subscribers of TContextResetMessage.
    const std::type_index messageClass = typeid(AMessage);
    const auto it = FSubscriptions.find(messageClass);
    if (it == FSubscriptions.end()) return;
    // Handlers change the list while they run: walk the ids subscribed now and look each one up
    // again before calling it; the handler is copied so that unsubscribing cannot destroy it mid-call.
    std::vector<TMessageSubscriptionId> ids;
    for (const TSubscription& s : it->second) ids.push_back(s.Id);
    for (const TMessageSubscriptionId id : ids) {
        // The vector is fetched again on each pass because a subscribing handler may reallocate
        // it. The entry already exists, so operator[] inserts nothing.
        const std::vector<TSubscription>& current = FSubscriptions[messageClass];
        const auto found = std::find_if(current.begin(), current.end(), [&](const TSubscription& S) { return S.Id == id; });
        if (found == current.end()) continue;
        const TMessageListener listener = found->Listener;
        listener(ASender, AMessage);
    }
}

int TMessageManager::SubscriberCount(std::type_index AMessageClass) const {
    const auto it = FSubscriptions.find(AMessageClass);
    return it == FSubscriptions.end() ? 0 : static_cast<int>(it->second.size());
}

} // namespace velodra
