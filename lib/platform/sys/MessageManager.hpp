#pragma once
// Messages between parts that do not know each other: a subscriber names the message class it wants
// and gets every message of exactly that class sent afterwards, until it unsubscribes. Main thread
// only; the other threads post to the main thread first (TMainThread::Queue).
#include <cstdint>
#include <functional>
#include <map>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace velodra {

class TObject;

class TMessage {
public:
    virtual ~TMessage() = default;
};

// The GPU context was recreated: whoever uploaded textures uploads them again.
class TContextResetMessage : public TMessage {};

using TMessageListener = std::function<void(TObject* ASender, const TMessage& AMessage)>;
// 0 is no subscription; ids are never reused.
using TMessageSubscriptionId = std::int64_t;

class TMessageManager {
public:
    // The process-wide manager.
    static TMessageManager& DefaultManager();

    // A handler for the messages of AMessageClass; an empty handler subscribes nothing and returns 0.
    TMessageSubscriptionId SubscribeToMessage(std::type_index AMessageClass, TMessageListener AListener);
    template <class TMsg> TMessageSubscriptionId SubscribeToMessage(TMessageListener AListener) {
        return SubscribeToMessage(typeid(TMsg), std::move(AListener));
    }
    // Ids that are not subscribed to AMessageClass are ignored. A handler may unsubscribe itself or
    // others while a message is being sent: an unsubscribed handler is not called any more.
    void Unsubscribe(std::type_index AMessageClass, TMessageSubscriptionId AId);
    template <class TMsg> void Unsubscribe(TMessageSubscriptionId AId) { Unsubscribe(typeid(TMsg), AId); }

    // Calls the handlers of the message's own class in the order they subscribed; a handler that
    // subscribes during the send gets the next message. A handler's exception ends the send.
    void SendMessage(TObject* ASender, const TMessage& AMessage);

    int SubscriberCount(std::type_index AMessageClass) const;

private:
    static void CheckMainThread(const char* AOperation);

    struct TSubscription {
        TMessageSubscriptionId Id;
        TMessageListener Listener;
    };
    std::map<std::type_index, std::vector<TSubscription>> FSubscriptions;
    TMessageSubscriptionId FLastId = 0;
};

} // namespace velodra
