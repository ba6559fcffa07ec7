// TBackgroundTask: one piece of work at a time run off the window's thread, on Qt's thread pool
// (QtConcurrent::run) and watched by a QFutureWatcher, so that the window keeps painting and
// answering while it runs. The work says how far it is through its control; the latest text
// reaches the window's thread, never more than one at a time waiting in the event loop however
// fast the work reports. Its end, with what it raised, is handed back on the window's thread.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace norvanta {

class TBackgroundTask : public QObject {
    Q_OBJECT

public:
    // How far the work is: a status text (empty: the last one stays) and a bar's position out of
    // its maximum (a negative maximum: no bar).
    struct TProgress {
        std::string Text;
        int Position = 0;
        int Maximum = -1;
    };

    // What the running work sees. Thread safe.
    class TControl {
    public:
        // True once the window asked the work to stop; the work looks at it now and then and
        // ends early.
        const std::atomic<bool>& StopRequested() const { return FStop; }
        // Shows `text` on the window's thread; a text not shown yet is replaced by a newer one.
        void Progress(std::string text);
        // Shows a bar at `position` of `maximum` (a negative maximum hides it), coalesced in the
        // same way.
        void Bar(int position, int maximum);
        // Returns at once unless the window holds the work (Hold): then waits for Release.
        // The work calls it before a step that cannot be taken back, such as an install, so that
        // a question about stopping it is answered before the step is taken.
        void WaitWhileHeld();

    private:
        friend class TBackgroundTask;
        explicit TControl(TBackgroundTask& task) : FTask(task) {}

        TBackgroundTask& FTask;
        std::atomic<bool> FStop{false};
    };

    using TWork = std::function<void(TControl& control)>;
    using TShowProgress = std::function<void(const TProgress& progress)>;
    // `failure`: what the work raised, or null; `stopped`: a stop was asked for before it ended.
    using TFinished = std::function<void(std::exception_ptr failure, bool stopped)>;

    explicit TBackgroundTask(QObject* parent = nullptr);
    // A work still running is asked to stop and waited for; its TFinished is not called.
    ~TBackgroundTask() override;

    // Starts `work` on the thread pool. `progress` and `finished` are called on this object's
    // thread; when `finished` runs, Running() is already false. Raises std::logic_error while
    // another work runs.
    void Start(TWork work, TShowProgress progress, TFinished finished);
    bool Running() const { return FRunning; }
    // Asks the running work to stop; it still ends through its TFinished.
    void Stop();
    // Holds the work at its next WaitWhileHeld until Release (the window asks meanwhile whether
    // to stop it). False when the work has already passed a WaitWhileHeld: the step it guards
    // is under way or done. The destructor releases a held work.
    bool Hold();
    void Release();

private:
    void ShowProgress();
    void Finish();
    // Changes the progress under the lock and queues one ShowProgress unless one waits.
    void Update(const std::function<void(TProgress&)>& change);

    QFutureWatcher<void> FWatcher;
    std::unique_ptr<TControl> FControl;
    TShowProgress FShowProgress;
    TFinished FFinished;
    std::exception_ptr FFailure;
    bool FRunning = false;

    std::mutex FProgressLock;
    TProgress FProgress;          // the latest progress, guarded by FProgressLock
    bool FProgressQueued = false; // a ShowProgress call waits in the event loop

    std::mutex FHoldLock;
    std::condition_variable FHoldChanged;
    bool FHeld = false;   // guarded by FHoldLock
    bool FPassed = false; // a WaitWhileHeld has returned; guarded by FHoldLock
};

} // namespace norvanta
