// TBackgroundTask: one piece of work at a time run off the window's thread, on Qt's thread pool
// (QtConcurrent::run) and watched by a QFutureWatcher, so that the window keeps painting and
// answering while it runs. The work says how far it is through its control; the latest text
// reaches the window's thread, never more than one at a time waiting in the event loop however
// fast the work reports. Its end, with what it raised, is handed back on the window's thread.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace norvanta {

class TBackgroundTask : public QObject {
    Q_OBJECT

public:
    // What the running work sees. Thread safe.
    class TControl {
    public:
        // True once the window asked the work to stop; the work looks at it now and then and
        // ends early.
        const std::atomic<bool>& StopRequested() const { return FStop; }
        // Shows `text` on the window's thread; a text not shown yet is replaced by a newer one.
        void Progress(std::string text);

    private:
        friend class TBackgroundTask;
        explicit TControl(TBackgroundTask& task) : FTask(task) {}

        TBackgroundTask& FTask;
        std::atomic<bool> FStop{false};
    };

    using TWork = std::function<void(TControl& control)>;
    using TShowProgress = std::function<void(const std::string& text)>;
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

private:
    void ShowProgress();
    void Finish();

    QFutureWatcher<void> FWatcher;
    std::unique_ptr<TControl> FControl;
    TShowProgress FShowProgress;
    TFinished FFinished;
    std::exception_ptr FFailure;
    bool FRunning = false;

    std::mutex FTextLock;
    std::string FText;        // the latest progress text, guarded by FTextLock
    bool FTextQueued = false; // a ShowProgress call waits in the event loop
};

} // namespace norvanta
