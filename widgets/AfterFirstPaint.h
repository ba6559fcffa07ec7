// Work that waits until a widget is on the screen: it runs in the event loop's round after the
// widget's first paint, so that it neither holds the widget back from the screen nor shows on it
// half done.
#pragma once

#include <QWidget>
#include <functional>

namespace norvanta {

// Runs `work` once, in the round after `widget` is first painted; never when the widget is
// destroyed before that.
void AfterFirstPaint(QWidget& widget, std::function<void()> work);

} // namespace norvanta
