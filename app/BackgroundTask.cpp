#include "app/BackgroundTask.h"

#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace norvanta {

void TBackgroundTask::TControl::Progress(std::string text) {
    FTask.Update([&](TProgress& progress) { progress.Text = std::move(text); });
}

void TBackgroundTask::TControl::Bar(int position, int maximum) {
    FTask.Update([&](TProgress& progress) {
        progress.Position = position;
        progress.Maximum = maximum;
    });
}

void TBackgroundTask::TControl::WaitWhileHeld() {
    std::unique_lock lock(FTask.FHoldLock);
    FTask.FHoldChanged.wait(lock, [this] { return !FTask.FHeld; });
    FTask.FPassed = true;
}

bool TBackgroundTask::Hold() {
    const std::lock_guard lock(FHoldLock);
    FHeld = true;
    return !FPassed;
}

void TBackgroundTask::Release() {
    {
        const std::lock_guard lock(FHoldLock);
        FHeld = false;
    }
    FHoldChanged.notify_all();
}

void TBackgroundTask::Update(const std::function<void(TProgress&)>& change) {
    bool queue = false;
    {
        const std::lock_guard lock(FProgressLock);
        change(FProgress);
        queue = !FProgressQueued;
        FProgressQueued = true;
    }
    if (queue)
        QMetaObject::invokeMethod(this, &TBackgroundTask::ShowProgress, Qt::QueuedConnection);
}

TBackgroundTask::TBackgroundTask(QObject* parent) : QObject(parent) {
    connect(&FWatcher, &QFutureWatcherBase::finished, this, &TBackgroundTask::Finish);
}

TBackgroundTask::~TBackgroundTask() {
    if (!FRunning)
        return;
    FControl->FStop = true;
    Release();
    FWatcher.disconnect(this);
    FWatcher.waitForFinished();
}

void TBackgroundTask::Start(TWork work, TShowProgress progress, TFinished finished) {
    if (FRunning)
        throw std::logic_error("TBackgroundTask::Start: a work is running");
    FControl.reset(new TControl(*this));
    FShowProgress = std::move(progress);
    FFinished = std::move(finished);
    FFailure = nullptr;
    {
        const std::lock_guard lock(FProgressLock);
        FProgress = {};
    }
    {
        const std::lock_guard lock(FHoldLock);
        FPassed = false;
    }
    FRunning = true;
    FWatcher.setFuture(QtConcurrent::run([this, work = std::move(work)] {
        try {
            work(*FControl);
        } catch (...) {
            FFailure = std::current_exception();
        }
    }));
}

void TBackgroundTask::Stop() {
    if (FRunning)
        FControl->FStop = true;
}

void TBackgroundTask::ShowProgress() {
    TProgress progress;
    {
        const std::lock_guard lock(FProgressLock);
        FProgressQueued = false;
        progress = FProgress;
    }
    // Progress that arrives after the end would overwrite what the end shows: the end has
    // dropped FShowProgress.
    if (FShowProgress)
        FShowProgress(progress);
}

void TBackgroundTask::Finish() {
    FRunning = false;
    const bool stopped = FControl->FStop;
    const std::exception_ptr failure = std::exchange(FFailure, nullptr);
    FShowProgress = nullptr;
    if (const TFinished finished = std::exchange(FFinished, nullptr))
        finished(failure, stopped);
}

} // namespace norvanta
