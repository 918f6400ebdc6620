// The update list, the pacing worker and the compute thread, on the fake adapter (no toolkit), so
// that the whole program can run under ThreadSanitizer.
#include "ui/framework/UpdThread.h"

#include "tests/support/FakeWindowAdapter.h"
#include "ui/framework/GenClss.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vk27 {
namespace {

/// An entry that logs its name at each step and may act on the list.
class TRecEntry final : public TListedUpdate {
public:
    // Checks in what order listed entries get their steps, and how a worker thread paces those
    // steps through posts to a window. Entries append their names to a shared string, so a whole
    // schedule compares as text such as abcabca. The list tests call DoUpdate directly. The paced
    // tests either call Invoke by hand or let the worker post, with the test thread delivering the
    // posts as the user interface thread. The last tests cover the handshake of ComputeThread:
    // write the input, Signal, WaitDone, then read the result.
    TRecEntry(char name, std::string& log) : Name(name), Log(log) {}
    ~TRecEntry() = default;

    void Update(std::int32_t) override
    {
        Log.push_back(Name);
        ++Steps;
        // Called after the name is logged and the step counted, so an entry that removes itself
        // here still shows the step it is in.
        if (OnStep)
            OnStep(*this);
    }

    char Name;
    std::string& Log;
    int Steps = 0;
    std::function<void(TRecEntry&)> OnStep;
};

// Opens the protected Backoff, which a test sets to a long wait directly.
class TTestList final : public TUpdList {
public:
    using TUpdList::Backoff;
};

/// A list of entries a..e and what a case does with them.
struct TListFixture {
    std::string Log;
    TTestList List;
    // Declared after Log and List and so destroyed before them: entries leave a list that still
    // exists.
    std::vector<std::unique_ptr<TRecEntry>> Entries;

    TListFixture()
    {
        for (char c = 'a'; c <= 'e'; ++c)
            Entries.push_back(std::make_unique<TRecEntry>(c, Log));
    }
    // Maps a to index 0 and e to index 4. A case that resets an entry must not use its letter
    // afterwards.
    TRecEntry& operator[](char c) { return *Entries[static_cast<std::size_t>(c - 'a')]; }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            List.DoUpdate();
    }
};

struct TListCase {
    const char* Name;
    std::function<void(TListFixture&)> Run;
    const char* Expected; ///< the entries in the order their steps ran
};

const TListCase kListCases[] = {
    {"round_robin",
     [](TListFixture& f) {
         for (char c : {'a', 'b', 'c'})
             f[c].AddTo(f.List, 0);
         f.Steps(7);
     },
     "abcabca"},
    {"removes_itself_during_its_step",
     [](TListFixture& f) {
         for (char c : {'a', 'b', 'c'})
             f[c].AddTo(f.List, 0);
         // The 0 is the flags value the entry was added with; entry and flags together name a
         // listing. After b's only step the turn passes to c, and no entry is skipped.
         f['b'].OnStep = [](TRecEntry& e) { e.RemoveFrom(0); };
         f.Steps(5);
     },
     "abcac"},
    {"removing_the_entry_before_next_keeps_the_following_one",
     [](TListFixture& f) {
         for (char c : {'a', 'b', 'c'})
             f[c].AddTo(f.List, 0);
         // Two steps ran a and b, so c is next. Taking out b shifts the places behind it, yet c
         // must still follow: c, a, c.
         f.Steps(2);
         f['b'].RemoveFrom(0);
         f.Steps(3);
     },
     "abcac"},
    {"added_at_the_running_position_runs_next",
     [](TListFixture& f) {
         // After a full round the insert position follows the running entry.
         f['a'].AddTo(f.List, 0);
         f['b'].AddTo(f.List, 0);
         f.Steps(2);
         f['a'].OnStep = [&f](TRecEntry& e) {
             f['c'].AddTo(f.List, 0);
             f['d'].AddTo(f.List, 0);
             // Has to stay the last statement, as it destroys the closure that is running,
             // together with its captured f.
             e.OnStep = nullptr;
         };
         // The third step overall is a's and adds c and d. They run right behind it in the order
         // they were added, before b: a, c, d, b, a, c.
         f.Steps(6);
     },
     "abacdbac"},
    {"added_later_goes_after_the_last_added",
     [](TListFixture& f) {
         f['a'].AddTo(f.List, 0);
         f['b'].AddTo(f.List, 0);
         f.Steps(1);
         // Outside a step, c goes behind b, the last one added, and not behind a, which has just
         // run. The rest is b, c, a, b.
         f['c'].AddTo(f.List, 0);
         f.Steps(4);
     },
     "abcab"},
    {"listed_twice_changes_nothing",
     [](TListFixture& f) {
         f['a'].AddTo(f.List, 0);
         // A second listing with the same flags is ignored; if it counted, a would have two turns
         // in each round.
         f['a'].AddTo(f.List, 0);
         f['b'].AddTo(f.List, 0);
         f.Steps(4);
     },
     "abab"},
    {"other_flags_are_another_entry",
     [](TListFixture& f) {
         f['a'].AddTo(f.List, 0);
         f['a'].AddTo(f.List, 1);
         f.Steps(2);
     },
     "aa"},
    {"now_flag_moves_the_entry_and_runs_a_step",
     [](TListFixture& f) {
         for (char c : {'a', 'b', 'c'})
             f[c].AddTo(f.List, 0);
         f.Steps(1);
         // a goes behind c, and the step at once is b's turn.
         f['a'].AddTo(f.List, kUpdNow);
         // The order is now b, c, a and b has had its turn, so these steps are c, a, b.
         f.Steps(3);
     },
     "abcab"},
    {"destroyed_entry_leaves_the_list",
     [](TListFixture& f) {
         for (char c : {'a', 'b', 'c'})
             f[c].AddTo(f.List, 0);
         f.Steps(1);
         // Index 1 is b, whose turn is next. Its destructor takes it off the list, and c moves up
         // into the turn.
         f.Entries[1].reset();
         f.Steps(3);
     },
     "acac"},
    {"empty_list_step_does_nothing", [](TListFixture& f) { f.Steps(3); }, ""},
    {"emptied_list_step_does_nothing",
     [](TListFixture& f) {
         f['a'].AddTo(f.List, 0);
         f.Steps(1);
         f['a'].RemoveFrom(0);
         f.Steps(2);
     },
     "a"},
};

class UpdListTest : public testing::TestWithParam<TListCase> {};

TEST_P(UpdListTest, StepsRunInTurn)
{
    TListFixture f;
    GetParam().Run(f);
    EXPECT_EQ(f.Log, GetParam().Expected);
}

// The generator turns each row's name into part of the test name, so names must be unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, UpdListTest, testing::ValuesIn(kListCases),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST(UpdListLimits, FullListIgnoresTheNextEntryAndActiveFollowsTheCount)
{
    std::string log;
    TTestList list;
    std::vector<std::unique_ptr<TRecEntry>> entries;
    for (int i = 0; i < TUpdList::kMaxEntries + 1; ++i)
        entries.push_back(std::make_unique<TRecEntry>('x', log));
    EXPECT_FALSE(list.IsActive());
    for (auto& e : entries)
        e->AddTo(list, 0);
    EXPECT_EQ(list.EntryCount(), TUpdList::kMaxEntries);
    EXPECT_TRUE(list.IsActive());
    // One step more than there are places: the first entry gets a second turn, and the one that
    // did not fit gets none.
    for (int i = 0; i < TUpdList::kMaxEntries + 1; ++i)
        list.DoUpdate();
    EXPECT_EQ(entries.back()->Steps, 0);
    EXPECT_EQ(entries.front()->Steps, 2);
    entries.clear();
    EXPECT_EQ(list.EntryCount(), 0);
    EXPECT_FALSE(list.IsActive());
}

TEST(UpdListLimits, ListGoneBeforeItsEntriesLeavesThemSafe)
{
    std::string log;
    TRecEntry listed('a', log);
    TRecEntry removed('b', log);
    TRecEntry twice('c', log);
    {
        TTestList list;
        listed.AddTo(list, 0);
        removed.AddTo(list, 0);
        removed.RemoveFrom(0);
        twice.AddTo(list, 0);
        twice.AddTo(list, 1);
        // Removes only one of its two listings, so the link to the list must stay until the other
        // one goes too.
        twice.RemoveFrom(0);
        EXPECT_EQ(twice.List(), &list); // still listed with flags 1
    }
    // None of them may reach the gone list when destroyed (the sanitizers see it if one does).
    EXPECT_EQ(listed.List(), nullptr);
    EXPECT_EQ(removed.List(), nullptr);
    EXPECT_EQ(twice.List(), nullptr);
}

TEST(UpdListFinish, EmptyListReturnsAtOnce)
{
    TTestList list;
    list.FinishUpdates();
    EXPECT_EQ(list.EntryCount(), 0);
}

TEST(UpdListFinish, FinishesBoundedEntriesAndLeavesLiveOnes)
{
    TListFixture f;
    for (char c : {'a', 'b'}) {
        f[c].OnStep = [](TRecEntry& e) {
            // Each bounded entry ends itself on its third step; FinishUpdates relies on such an
            // end to return.
            if (e.Steps == 3)
                e.RemoveFrom(0);
        };
        f[c].AddTo(f.List, 0);
    }
    // A recorder's tick: it ends with the recording, which never ends here.
    f['c'].AddTo(f.List, kUpdLive);
    f.List.FinishUpdates();
    EXPECT_EQ(f['a'].Steps, 3);
    EXPECT_EQ(f['b'].Steps, 3);
    // The turns go a, b, c. When b takes its third step, as the eighth in all, c has had two, and
    // nothing bounded is left to wait for.
    EXPECT_GE(f['c'].Steps, 2);
    EXPECT_EQ(f.List.EntryCount(), 1);
    EXPECT_EQ(f.List.BoundedCount(), 0);
}

/// The framework on the fake adapter with one window that the pacing posts to.
class PacedTest : public testing::Test {
protected:
    PacedTest()
    {
        InstallPlatform(&Fake, nullptr, nullptr);
        Wnd = New<TGenWnd>();
        Wnd->Create("paced", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, {});
        // Clears the paint that a newly shown window may have waiting, since a waiting paint holds
        // back the steps.
        PaintAll();
    }
    ~PacedTest() override
    {
        // The worker is joined first, so that it cannot post to a window being destroyed. The
        // platform is removed last, because ending the window still needs the adapter.
        List.Stop();
        Wnd->DestroyPlatformWindow();
        Wnd = TRef<TGenWnd>();
        InstallPlatform(nullptr, nullptr, nullptr);
    }

    void PaintAll()
    {
        while (Fake.DispatchOnePaint()) {
        }
    }
    /// Delivers posts until done() holds; false when it never did (a bound, not a timing).
    bool PumpUntil(const std::function<bool()>& done)
    {
        // With at least 200 microseconds per round, 20000 rounds wait four seconds or more before
        // giving up.
        for (int round = 0; round < 20000; ++round) {
            if (done())
                return true;
            Fake.DeliverPosted();
            PaintAll();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    void BindWorker()
    {
        const TUpdCallback post = MakePostInvokeCallback(Wnd->GetHandle());
        List.SetCallback([this, post](UpdateThread& thread) {
            // Runs on the worker thread, hence the atomic. Counting before the post means that a
            // delivered post is already in the count.
            Posts.fetch_add(1);
            post(thread);
        });
    }

    TFakeWindowAdapter Fake;
    TRef<TGenWnd> Wnd;
    TTestList List;
    std::atomic<int> Posts{0};
};

TEST_F(PacedTest, StepsRunOnTheUiThreadOnlyAndStopWhenTheListEmpties)
{
    std::string log;
    TRecEntry entry('a', log);
    const std::thread::id uiThread = std::this_thread::get_id();
    bool otherThread = false;
    entry.OnStep = [&](TRecEntry& e) {
        otherThread |= std::this_thread::get_id() != uiThread;
        if (e.Steps == 50)
            e.RemoveFrom(0);
    };
    BindWorker();
    entry.AddTo(List, 0);
    ASSERT_TRUE(PumpUntil([&] { return List.EntryCount() == 0; }));
    EXPECT_EQ(entry.Steps, 50);
    EXPECT_FALSE(otherThread);
    EXPECT_FALSE(List.IsActive());
    // The last step signalled once more; that post finds the list inactive and signals nothing.
    ASSERT_TRUE(PumpUntil([&] { return !Fake.IsMessageWaiting() && Posts.load() >= 51; }));
    // One signal from the first entry and one after each of the 50 steps make the 51 posts awaited
    // above.
    const int posts = Posts.load();
    for (int i = 0; i < 50; ++i) {
        Fake.DeliverPosted();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    EXPECT_EQ(Posts.load(), posts);
    EXPECT_EQ(entry.Steps, 50);

    // A new first entry starts the loop again.
    entry.OnStep = [](TRecEntry& e) {
        // Steps goes on from 50, so the restarted loop has ten steps to do.
        if (e.Steps == 60)
            e.RemoveFrom(0);
    };
    entry.AddTo(List, 0);
    ASSERT_TRUE(PumpUntil([&] { return List.EntryCount() == 0; }));
    EXPECT_EQ(entry.Steps, 60);
}

TEST_F(PacedTest, BackoffGrowsWhileInputWaitsAndShrinksToZero)
{
    std::string log;
    TRecEntry entry('a', log);
    entry.AddTo(List, 0);
    // Three rounds with a message waiting raise the backoff by one each; the rounds without one
    // lower it again, and it stops at 0.
    const std::int32_t kExpected[] = {1, 2, 3, 2, 1, 0, 0};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        if (i < 3)
            Fake.PostMessage(Wnd->GetHandle(), WM_NULL, 0, 0);
        List.Invoke();
        EXPECT_EQ(List.GetBackoff(), kExpected[i]);
        // Empties the queue, so that a message from one round is not seen as waiting input in the
        // next.
        Fake.DeliverPosted();
    }
    EXPECT_EQ(entry.Steps, 7);
}

TEST_F(PacedTest, PaintGoesFirstAndTheStepFollows)
{
    std::string log;
    TRecEntry entry('a', log);
    entry.AddTo(List, 0);
    Fake.InvalidateRect(Wnd->GetHandle(), nullptr, false);
    ASSERT_TRUE(Fake.IsPaintWaiting());
    // With a paint waiting, Invoke leaves the step out. No worker is bound here, so the test has
    // to call Invoke again itself after the paint.
    List.Invoke();
    EXPECT_EQ(entry.Steps, 0);
    ASSERT_TRUE(Fake.DispatchOnePaint());
    List.Invoke();
    EXPECT_EQ(entry.Steps, 1);
}

TEST_F(PacedTest, InactiveInvokeDoesNothing)
{
    List.Invoke();
    EXPECT_EQ(List.GetBackoff(), 0);
    // No callback was ever set: clearing it is nothing.
    List.SetCallback(nullptr);
    EXPECT_FALSE(List.HasWorker());
}

TEST_F(PacedTest, StopJoinsEvenDuringALongBackoff)
{
    std::string log;
    TRecEntry entry('a', log);
    BindWorker();
    // The worker sleeps this long before its next post unless Stop cuts the sleep short.
    List.Backoff.store(3600 * 1000);
    entry.AddTo(List, 0);
    // May find the worker asleep or not yet asleep, and has to return in both cases. The
    // interrupted wait must not end in a post either, which the zero steps below confirm.
    List.Stop();
    EXPECT_FALSE(List.HasWorker());
    EXPECT_FALSE(List.IsRunning());
    Fake.DeliverPosted();
    EXPECT_EQ(entry.Steps, 0);
}

TEST_F(PacedTest, StopWaitsForACallbackThatIsRunning)
{
    std::atomic<bool> inside{false};
    std::atomic<bool> finished{false};
    // The callback refers to locals of this test, so the worker must have finished with them
    // before the test returns.
    List.SetCallback([&](UpdateThread&) {
        inside.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finished.store(true);
    });
    std::string log;
    TRecEntry entry('a', log);
    entry.AddTo(List, 0);
    // Waits until the callback has begun, so that Stop meets it during its 20 millisecond sleep.
    // The finished flag is then set only if Stop waited.
    while (!inside.load())
        std::this_thread::yield();
    List.Stop();
    EXPECT_TRUE(finished.load());
}

TEST(ComputeThreadTest, EachSignalRunsTheJobOnceOffTheCallingThread)
{
    std::vector<int> data(1000, 1);
    long sum = 0;
    std::thread::id jobThread;
    int runs = 0;
    // The job and the test share plain variables without a lock. Signal and WaitDone must order
    // the accesses, or ThreadSanitizer would report a race. The worker is declared last, so it is
    // destroyed before the data it uses.
    ComputeThread worker([&](UpdateThread&) {
        jobThread = std::this_thread::get_id();
        sum = 0;
        for (int v : data)
            sum += v;
        ++runs;
    });
    for (int round = 1; round <= 20; ++round) {
        SCOPED_TRACE(round);
        data[0] = round;
        worker.Signal();
        worker.WaitDone();
        // 999 elements stay 1 and the first holds the round, so round 1 gives 1000 and round 20
        // gives 1019. A stale read of data[0] would show as the sum of the round before.
        EXPECT_EQ(sum, 999 + round);
        EXPECT_EQ(runs, round);
    }
    EXPECT_NE(jobThread, std::this_thread::get_id());
}

TEST(ComputeThreadTest, WaitDoneAfterStopReturns)
{
    ComputeThread worker([](UpdateThread&) {});
    worker.Stop();
    // No job was signalled and no thread is left to report one done, so this call must not wait
    // for it.
    worker.WaitDone();
    EXPECT_FALSE(worker.HasWorker());
}

} // namespace
} // namespace vk27
