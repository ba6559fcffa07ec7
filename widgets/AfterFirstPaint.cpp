#include "widgets/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>

namespace norvanta {

namespace {

// Watches its parent widget for the first paint; a child of the widget, so it goes with it.
class TFirstPaintWatch : public QObject {
public:
    TFirstPaintWatch(QWidget& widget, std::function<void()> work)
        : QObject(&widget), FWork(std::move(work)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(FWork));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> FWork;
};

} // namespace

void AfterFirstPaint(QWidget& widget, std::function<void()> work) {
    new TFirstPaintWatch(widget, std::move(work));
}

} // namespace norvanta
