/*
 * Checks the VectorTransmitter message bus. SendMessage delivers at once to registered receivers
 * in the order they registered. Posted messages wait in a queue until ProcessPostedMessages runs
 * on the thread that owns the bus. A send from any other thread joins that same queue, and
 * destroying the bus first drains the queue and then sends AMSG_TransmitterClosing.
 * RecordingReceiver logs every delivery and the thread it ran on, and SelfRemovingReceiver changes
 * the receiver list in the middle of a dispatch. Stack receivers declared after the bus are
 * destroyed before it, so each test unregisters them before the bus could call them while closing.
 */
#include <gtest/gtest.h>

#include "core/AppMessages.h"
#include "core/MessageDetails.h"
#include "core/Receiver.h"
#include "core/VectorTransmitter.h"
#include "LogCapture.h"

#include <atomic>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Delivered = std::tuple<int, std::intptr_t, std::intptr_t>;

// Stores every delivery with its thread id, so tests can check the contents, the order and which
// thread dispatched. The optional onMessage hook lets a test act from inside a dispatch.
class RecordingReceiver : public Receiver {
public:
    void OnMessage(int msg, std::intptr_t p1, std::intptr_t p2) override {
        got.emplace_back(msg, p1, p2);
        threads.push_back(std::this_thread::get_id());
        // The hook runs after the delivery is recorded, so the message still counts even when the
        // hook registers, posts or unregisters.
        if (onMessage) onMessage(msg, p1, p2);
    }
    std::vector<Delivered> got;
    std::vector<std::thread::id> threads;
    // Empty by default. A test clears it again (set to nullptr) so a later send does not repeat
    // the reaction.
    std::function<void(int, std::intptr_t, std::intptr_t)> onMessage;
};

// Unregisters itself and another receiver, then deletes itself, all inside OnMessage.
class SelfRemovingReceiver : public Receiver {
public:
    // deleted is held by reference so the test can still see the destruction after this object's
    // memory is gone.
    SelfRemovingReceiver(Transmitter& bus, Receiver* other, bool& deleted) : m_bus(bus), m_other(other), m_deleted(deleted) {}
    ~SelfRemovingReceiver() override { m_deleted = true; }
    void OnMessage(int, std::intptr_t, std::intptr_t) override {
        // Both unregisters must come before delete this, because m_bus and m_other are members and
        // cannot be read once the object is freed.
        m_bus.UnregisterReceiver(this);
        m_bus.UnregisterReceiver(m_other);
        // Nothing may touch a member after this line. The destructor has already set the caller's
        // flag.
        delete this;
    }

private:
    Transmitter& m_bus;
    Receiver* m_other;
    bool& m_deleted;
};

}  // namespace

// The ids are pinned because receivers compare raw ints and other tests list literal numbers such
// as 13 and 7. Value 4 is deliberately absent.
TEST(MessageBus, MessageIds) {
    EXPECT_EQ(AMSG_TransmitterClosing, 0);
    EXPECT_EQ(AMSG_PlayStateChanged, 1);
    EXPECT_EQ(AMSG_NewTrackStarted, 2);
    EXPECT_EQ(AMSG_PlayListChanged, 3);
    EXPECT_EQ(AMSG_VolumeChanged, 5);
    EXPECT_EQ(AMSG_PositionChanged, 6);
    EXPECT_EQ(AMSG_PlayerSettingsChanged, 7);
    EXPECT_EQ(AMSG_ShowMainWindow, 8);
    EXPECT_EQ(AMSG_InfoChanged, 9);
    EXPECT_EQ(AMSG_PictureChanged, 10);
    EXPECT_EQ(AMSG_WebLinkStarted, 11);
    EXPECT_EQ(AMSG_SectionChanged, 12);
    EXPECT_EQ(AMSG_TrackSelectionChanged, 13);
    EXPECT_EQ(AMSG_TracksChanged, 14);
    EXPECT_EQ(AMSG_CollectionsChanged, 15);
}

// Registering the same receiver twice leaves a count of 2. A pointer passed through p2 keeps its
// dynamic type, and unregistering an absent receiver does nothing.
TEST(MessageBus, SendReachesReceiversInOrderOnce) {
    VectorTransmitter bus;
    std::vector<int> order;
    RecordingReceiver a, b;
    a.onMessage = [&](int, std::intptr_t, std::intptr_t) { order.push_back(1); };
    b.onMessage = [&](int, std::intptr_t, std::intptr_t) { order.push_back(2); };
    bus.RegisterReceiver(&a);
    bus.RegisterReceiver(&b);
    bus.RegisterReceiver(&a);  // already there
    EXPECT_EQ(bus.GetReceiverCount(), 2u);

    InfoChangedDetails details(3, 1234);
    // details lives on the stack. This works only because SendMessage from the owner thread
    // finishes every delivery before it returns.
    bus.SendMessage(AMSG_InfoChanged, 0, reinterpret_cast<std::intptr_t>(&details));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_EQ(a.got.size(), 1u);
    // The cast goes back through the MessageDetails base, which is how it was passed, so that
    // dynamic_cast can check the real type.
    auto* seen = dynamic_cast<InfoChangedDetails*>(reinterpret_cast<MessageDetails*>(std::get<2>(a.got[0])));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->recordKind, 3);
    EXPECT_EQ(seen->recordID, 1234);

    bus.UnregisterReceiver(&a);
    // This second unregister finds nothing to remove and must be harmless.
    bus.UnregisterReceiver(&a);
    bus.SendMessage(AMSG_TracksChanged, 0, 0);
    EXPECT_EQ(a.got.size(), 1u);
    EXPECT_EQ(b.got.size(), 2u);
    bus.UnregisterReceiver(&b);
}

// A unique post is dropped while an equal id is still queued, and ordinary posts always queue.
// Trace: 13(1,10) kept, 7(0,1) kept, 13(2,20) discarded, 7(0,2) kept, so three deliveries arrive.
TEST(MessageBus, UniquePostsCollapseOrdinaryOnesDoNot) {
    ScopedLogCapture cap;
    VectorTransmitter bus;
    RecordingReceiver r;
    bus.RegisterReceiver(&r);
    bus.PostMessage(AMSG_TrackSelectionChanged, 1, 10, true);
    bus.PostMessage(AMSG_PlayerSettingsChanged, 0, 1, false);
    bus.PostMessage(AMSG_TrackSelectionChanged, 2, 20, true);
    bus.PostMessage(AMSG_PlayerSettingsChanged, 0, 2, false);
    EXPECT_TRUE(r.got.empty()) << "posts wait for the dispatch";
    // The discarded duplicate is reported in the log at level L2.
    EXPECT_TRUE(cap.sink->Contains("[-L2] 4FlexDirector::PostMessage. Message Found. Discarding\r\n"));
    bus.ProcessPostedMessages();
    EXPECT_EQ(r.got, (std::vector<Delivered>{{13, 1, 10}, {7, 0, 1}, {7, 0, 2}}));
    // Once delivered, the same unique message can wait again.
    bus.PostMessage(AMSG_TrackSelectionChanged, 3, 30, true);
    bus.ProcessPostedMessages();
    EXPECT_EQ(r.got.back(), Delivered(13, 3, 30));
    bus.UnregisterReceiver(&r);
}

// From a non-owner thread, SendMessage is queued rather than delivered, and RegisterReceiver and
// ProcessPostedMessages are ignored.
TEST(MessageBus, SendFromAnotherThreadIsDeliveredOnTheOwnerThread) {
    ScopedLogCapture cap;
    VectorTransmitter bus;
    RecordingReceiver r;
    bus.RegisterReceiver(&r);
    std::thread([&] {
        bus.SendMessage(AMSG_CollectionsChanged, 5, 6);
        // Because this registration is ignored, the bus never holds a pointer to stranger after it
        // goes out of scope, and the count stays 1.
        RecordingReceiver stranger;
        bus.RegisterReceiver(&stranger);  // not the owner: ignored
        bus.ProcessPostedMessages();      // delivery belongs to the owner: ignored
    }).join();
    EXPECT_TRUE(r.got.empty());
    EXPECT_EQ(bus.GetReceiverCount(), 1u);
    EXPECT_TRUE(cap.sink->Contains("BaseDirector::SendMessage. Message from another thread...Posted\r\n"));
    bus.ProcessPostedMessages();
    ASSERT_EQ(r.got, (std::vector<Delivered>{{15, 5, 6}}));
    // The delivery ran in ProcessPostedMessages on this thread, not on the sender's thread.
    EXPECT_EQ(r.threads[0], std::this_thread::get_id());
    bus.UnregisterReceiver(&r);
}

// A dispatch handles only what was queued when it began. A post made by a receiver stays for the
// next call.
TEST(MessageBus, PostDuringDispatchWaitsForTheNextOne) {
    VectorTransmitter bus;
    RecordingReceiver r;
    r.onMessage = [&](int msg, std::intptr_t, std::intptr_t) {
        if (msg == AMSG_SectionChanged) bus.PostMessage(AMSG_TracksChanged, 0, 0, false);
    };
    bus.RegisterReceiver(&r);
    bus.PostMessage(AMSG_SectionChanged, 0, 0, false);
    bus.ProcessPostedMessages();
    EXPECT_EQ(r.got.size(), 1u);
    // The AMSG_TracksChanged posted from inside the hook is still waiting.
    EXPECT_EQ(bus.GetPostedCount(), 1u);
    bus.ProcessPostedMessages();
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(std::get<0>(r.got[1]), AMSG_TracksChanged);
    bus.UnregisterReceiver(&r);
}

// Receivers removed during a send are skipped for the rest of it, and receivers added during a
// send start with the next message.
TEST(MessageBus, ReceiversMayUnregisterWhileBeingCalled) {
    VectorTransmitter bus;
    RecordingReceiver victim, last;
    bool deleted = false;
    // The first receiver removes itself (and is deleted) and removes the second one.
    bus.RegisterReceiver(new SelfRemovingReceiver(bus, &victim, deleted));
    bus.RegisterReceiver(&victim);
    bus.RegisterReceiver(&last);
    bus.SendMessage(AMSG_NewTrackStarted, 0, 0);
    EXPECT_TRUE(deleted);
    // victim came after the remover and was unregistered before its turn, so it was never called.
    EXPECT_TRUE(victim.got.empty());
    EXPECT_EQ(last.got.size(), 1u);
    // Only last is left, because the remover took out both itself and victim.
    EXPECT_EQ(bus.GetReceiverCount(), 1u);
    bus.SendMessage(AMSG_NewTrackStarted, 0, 0);
    EXPECT_EQ(last.got.size(), 2u);

    // A receiver registered during a send gets the next message only.
    RecordingReceiver late;
    // Registers from inside a dispatch on the owner thread. late must miss the current message.
    last.onMessage = [&](int, std::intptr_t, std::intptr_t) { bus.RegisterReceiver(&late); };
    bus.SendMessage(AMSG_VolumeChanged, 0, 0);
    EXPECT_TRUE(late.got.empty());
    last.onMessage = nullptr;
    bus.SendMessage(AMSG_VolumeChanged, 0, 0);
    EXPECT_EQ(late.got.size(), 1u);
    bus.UnregisterReceiver(&late);
    bus.UnregisterReceiver(&last);
}

// Four producers each mix 2000 sends and posts while the owner drains the queue, so every message
// must arrive exactly once and on the owner thread.
TEST(MessageBus, ManyThreadsPostWhileTheOwnerDispatches) {
    VectorTransmitter bus;
    RecordingReceiver r;
    bus.RegisterReceiver(&r);
    constexpr int kThreads = 4, kPosts = 2000;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPosts; ++i) {
                // Odd i posts and even i sends. Off the owner thread both go through the queue, so
                // p2 values 0 to 1999 must come out in order for each thread.
                if (i % 2) bus.PostMessage(AMSG_TracksChanged, t, i, false);
                else bus.SendMessage(AMSG_TracksChanged, t, i);
            }
            ++done;
        });
    while (done.load() < kThreads) bus.ProcessPostedMessages();
    for (auto& th : threads) th.join();
    // A final drain after the joins picks up anything pushed after the last loop pass.
    bus.ProcessPostedMessages();
    ASSERT_EQ(r.got.size(), size_t(kThreads * kPosts));
    // next[t] is the p2 expected next from thread t. p1 carries the thread index.
    std::vector<std::intptr_t> next(kThreads, 0);
    for (const auto& [msg, p1, p2] : r.got) {
        EXPECT_EQ(p2, next[size_t(p1)]++) << "each thread's messages arrive in order";
    }
    for (auto id : r.threads) ASSERT_EQ(id, std::this_thread::get_id());
    bus.UnregisterReceiver(&r);
}

// r outlives the bus, so it sees the queued post first and then the closing message with zero
// parameters.
TEST(MessageBus, DestructionDeliversTheQueueThenSaysClosing) {
    RecordingReceiver r;
    {
        VectorTransmitter bus;
        bus.RegisterReceiver(&r);
        bus.PostMessage(AMSG_PlayStateChanged, 0, 0, true);
    }
    EXPECT_EQ(r.got, (std::vector<Delivered>{{AMSG_PlayStateChanged, 0, 0}, {AMSG_TransmitterClosing, 0, 0}}));
}
