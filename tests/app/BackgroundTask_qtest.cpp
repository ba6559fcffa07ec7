// The helper that runs an action's work off the window's thread: where the work and its end run,
// what a failure and a stop hand back, how progress reaches the window's thread, and that a
// work still running is waited for.
#include "app/BackgroundTask.h"

#include <QCoreApplication>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace norvanta;

class BackgroundTaskTest : public QObject {
    Q_OBJECT

private slots:
    // The work runs on another thread; its end is handed back on this one, not running any more.
    void WorkRunsAsideAndEndsHere() {
        TBackgroundTask task;
        std::thread::id workThread, endThread;
        bool runningAtEnd = true;
        int ends = 0;
        task.Start([&](TBackgroundTask::TControl&) { workThread = std::this_thread::get_id(); }, {},
                   [&](std::exception_ptr failure, bool stopped) {
                       endThread = std::this_thread::get_id();
                       runningAtEnd = task.Running();
                       QVERIFY(!failure);
                       QVERIFY(!stopped);
                       ++ends;
                   });
        QVERIFY(task.Running());
        QTRY_COMPARE(ends, 1);
        QVERIFY(workThread != std::this_thread::get_id());
        QCOMPARE(endThread, std::this_thread::get_id());
        QVERIFY(!runningAtEnd);
        // One work at a time.
        std::atomic<bool> release{false};
        task.Start(
            [&](TBackgroundTask::TControl&) {
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            {}, [&](std::exception_ptr, bool) { ++ends; });
        QVERIFY_THROWS_EXCEPTION(std::logic_error, task.Start([](auto&) {}, {}, {}));
        release = true;
        QTRY_COMPARE(ends, 2);
    }

    // What the work raises reaches the end as it was; a stop is seen by the work and reported.
    void FailureAndStopReachTheEnd() {
        TBackgroundTask task;
        std::string message;
        bool stopped = false;
        int ends = 0;
        task.Start([](TBackgroundTask::TControl&) { throw std::runtime_error("disk full"); }, {},
                   [&](std::exception_ptr failure, bool wasStopped) {
                       try {
                           std::rethrow_exception(failure);
                       } catch (const std::runtime_error& e) {
                           message = e.what();
                       }
                       stopped = wasStopped;
                       ++ends;
                   });
        QTRY_COMPARE(ends, 1);
        QCOMPARE(message, std::string("disk full"));
        QVERIFY(!stopped);

        bool sawStop = false;
        task.Start(
            [&](TBackgroundTask::TControl& control) {
                while (!control.StopRequested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sawStop = true;
            },
            {},
            [&](std::exception_ptr failure, bool wasStopped) {
                QVERIFY(!failure);
                stopped = wasStopped;
                ++ends;
            });
        task.Stop();
        QTRY_COMPARE(ends, 2);
        QVERIFY(sawStop);
        QVERIFY(stopped);
    }

    // Progress reaches this thread coalesced: however much the work reports, at most one
    // delivery waits at a time, and the latest text and bar are the ones shown, also for what
    // is reported after an earlier delivery.
    void ProgressIsCoalescedAndTheLatestIsShown() {
        TBackgroundTask task;
        std::atomic<int> shownCount{0};
        std::atomic<int> shownUpTo{0};
        TBackgroundTask::TProgress last;
        int ends = 0;
        constexpr int Reports = 20000;
        task.Start(
            [&](TBackgroundTask::TControl& control) {
                // Two bursts, each waited for until its last report is shown.
                for (const int upTo : {Reports / 2, Reports}) {
                    for (int i = upTo - Reports / 2 + 1; i <= upTo; ++i) {
                        control.Progress(std::to_string(i));
                        control.Bar(i, Reports);
                    }
                    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    while (shownUpTo < upTo && std::chrono::steady_clock::now() < giveUp)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            },
            [&](const TBackgroundTask::TProgress& progress) {
                ++shownCount;
                last = progress;
                shownUpTo = std::stoi(progress.Text);
            },
            [&](std::exception_ptr, bool) { ++ends; });
        QTRY_COMPARE_WITH_TIMEOUT(ends, 1, 15000);
        QCOMPARE(shownUpTo.load(), Reports);
        QCOMPARE(last.Text, std::to_string(Reports));
        QCOMPARE(last.Position, Reports);
        QCOMPARE(last.Maximum, Reports);
        // Without coalescing each of the 2 * Reports calls would be one delivery.
        QVERIFY2(shownCount < Reports, qPrintable(QString::number(shownCount)));
    }

    // A task destroyed while its work runs asks it to stop and waits for it; its end is not
    // called, since whoever would take it is going away.
    void DestroyingWaitsForTheWork() {
        std::atomic<bool> workEnded{false};
        bool endCalled = false;
        std::atomic<bool> started{false};
        {
            TBackgroundTask task;
            task.Start(
                [&](TBackgroundTask::TControl& control) {
                    started = true;
                    while (!control.StopRequested())
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    workEnded = true;
                },
                {}, [&](std::exception_ptr, bool) { endCalled = true; });
            QTRY_VERIFY(started);
        }
        QVERIFY(workEnded);
        QCoreApplication::processEvents();
        QVERIFY(!endCalled);
    }

    // A held work waits at WaitWhileHeld until released, and a stop asked for meanwhile is seen
    // right after; a hold asked for once the work has passed that point says so. A task destroyed
    // while it holds its work lets it go.
    void HeldWorkWaitsForTheRelease() {
        TBackgroundTask task;
        std::atomic<bool> passed{false};
        std::atomic<bool> stoppedAfterHold{false};
        std::atomic<bool> go{false};
        int ends = 0;
        QVERIFY(!task.Running());
        task.Start(
            [&](TBackgroundTask::TControl& control) {
                while (!go)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                control.WaitWhileHeld();
                passed = true;
                stoppedAfterHold = control.StopRequested().load();
            },
            {}, [&](std::exception_ptr, bool) { ++ends; });
        QVERIFY(task.Hold());
        go = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        QVERIFY(!passed);
        task.Stop();
        task.Release();
        QTRY_COMPARE(ends, 1);
        QVERIFY(passed);
        QVERIFY(stoppedAfterHold);

        task.Start([](TBackgroundTask::TControl& control) { control.WaitWhileHeld(); }, {},
                   [&](std::exception_ptr, bool) { ++ends; });
        QTRY_COMPARE(ends, 2);
        // The next work starts unheld and not passed.
        std::atomic<bool> release{false};
        std::atomic<bool> past{false};
        task.Start(
            [&](TBackgroundTask::TControl& control) {
                control.WaitWhileHeld();
                past = true;
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            {}, [&](std::exception_ptr, bool) { ++ends; });
        QTRY_VERIFY(past);
        QVERIFY(!task.Hold());
        task.Release();
        release = true;
        QTRY_COMPARE(ends, 3);

        std::atomic<bool> ended{false};
        {
            TBackgroundTask held;
            QVERIFY(held.Hold());
            held.Start(
                [&](TBackgroundTask::TControl& control) {
                    control.WaitWhileHeld();
                    ended = true;
                },
                {}, {});
        }
        QVERIFY(ended);
    }
};

QTEST_GUILESS_MAIN(BackgroundTaskTest)
#include "BackgroundTask_qtest.moc"
