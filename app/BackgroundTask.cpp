#include "app/BackgroundTask.h"

#include <QMetaObject>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace norvanta {

void TBackgroundTask::TControl::Progress(std::string text) {
    bool queue = false;
    {
        const std::lock_guard lock(FTask.FTextLock);
        FTask.FText = std::move(text);
        queue = !FTask.FTextQueued;
        FTask.FTextQueued = true;
    }
    if (queue)
        QMetaObject::invokeMethod(&FTask, &TBackgroundTask::ShowProgress, Qt::QueuedConnection);
}

TBackgroundTask::TBackgroundTask(QObject* parent) : QObject(parent) {
    connect(&FWatcher, &QFutureWatcherBase::finished, this, &TBackgroundTask::Finish);
}

TBackgroundTask::~TBackgroundTask() {
    if (!FRunning)
        return;
    FControl->FStop = true;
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
        const std::lock_guard lock(FTextLock);
        FText.clear();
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
    std::string text;
    {
        const std::lock_guard lock(FTextLock);
        FTextQueued = false;
        text = FText;
    }
    // A text that arrives after the end would overwrite what the end shows.
    if (FRunning && FShowProgress)
        FShowProgress(text);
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
