// The message manager: handlers get the messages of their own class in subscription order, and
// subscribing or unsubscribing while a message is sent neither crashes nor calls a removed handler.
#include "platform/sys/MessageManager.hpp"

#include "platform/comp/Object.hpp"
#include "platform/core/Exceptions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace velodra {
namespace {

class TOtherMessage : public TMessage {};

class MessageManager : public ::testing::Test {
protected:
    // Each test has a manager of its own; the default one is process-wide.
    TMessageManager Manager;
    std::vector<std::string> Calls;

    TMessageSubscriptionId Record(const std::string& AName) {
        return Manager.SubscribeToMessage<TContextResetMessage>(
            [this, AName](TObject*, const TMessage&) { Calls.push_back(AName); });
    }
};

TEST_F(MessageManager, DeliversToTheHandlersOfTheMessagesOwnClassInOrder) {
    TObject sender;
    TObject* seenSender = nullptr;
    const TMessage* seenMessage = nullptr;
    Record("first");
    Manager.SubscribeToMessage<TContextResetMessage>([&](TObject* ASender, const TMessage& AMessage) {
        seenSender = ASender;
        seenMessage = &AMessage;
        Calls.push_back("second");
    });
    Manager.SubscribeToMessage<TOtherMessage>([&](TObject*, const TMessage&) { Calls.push_back("other"); });

    const TContextResetMessage reset;
    Manager.SendMessage(&sender, reset);
    EXPECT_EQ(Calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(seenSender, &sender);
    EXPECT_EQ(seenMessage, &reset);

    // A message known by its base class still goes to the handlers of its own class.
    Calls.clear();
    const TOtherMessage other;
    Manager.SendMessage(nullptr, static_cast<const TMessage&>(other));
    EXPECT_EQ(Calls, (std::vector<std::string>{"other"}));
}

TEST_F(MessageManager, UnsubscribeRemovesOnlyThatHandler) {
    const TMessageSubscriptionId first = Record("first");
    const TMessageSubscriptionId second = Record("second");
    EXPECT_NE(first, second);
    Manager.Unsubscribe<TContextResetMessage>(first);
    // Unknown ids, and a known id under another class, change nothing.
    Manager.Unsubscribe<TContextResetMessage>(first);
    Manager.Unsubscribe<TOtherMessage>(second);
    Manager.Unsubscribe<TContextResetMessage>(9999);
    EXPECT_EQ(Manager.SubscriberCount(typeid(TContextResetMessage)), 1);
    Manager.SendMessage(nullptr, TContextResetMessage());
    EXPECT_EQ(Calls, (std::vector<std::string>{"second"}));
    EXPECT_EQ(Manager.SubscribeToMessage<TContextResetMessage>(nullptr), 0);
}

TEST_F(MessageManager, HandlersMayChangeTheSubscriptionsWhileAMessageIsSent) {
    TMessageSubscriptionId second = 0;
    // The first handler unsubscribes itself and the second, and subscribes a third.
    TMessageSubscriptionId first = 0;
    first = Manager.SubscribeToMessage<TContextResetMessage>([&](TObject*, const TMessage&) {
        Calls.push_back("first");
        Manager.Unsubscribe<TContextResetMessage>(first);
        Manager.Unsubscribe<TContextResetMessage>(second);
        Record("third");
    });
    second = Record("second");

    Manager.SendMessage(nullptr, TContextResetMessage());
    EXPECT_EQ(Calls, (std::vector<std::string>{"first"}));
    Manager.SendMessage(nullptr, TContextResetMessage());
    EXPECT_EQ(Calls, (std::vector<std::string>{"first", "third"}));
}

TEST_F(MessageManager, RefusesOtherThreads) {
    std::string error;
    std::thread worker([&] {
        try {
            Manager.SendMessage(nullptr, TContextResetMessage());
        } catch (const Exception& e) {
            error = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(error, "TMessageManager.SendMessage called from a thread that is not the main thread");
}

} // namespace
} // namespace velodra
