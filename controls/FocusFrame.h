// What the program's own controls share for the keyboard: the focus frame they draw and the keys
// that activate them, as a push button of the desktop's style does.
#pragma once

class QKeyEvent;
class QPainter;
class QWidget;

namespace norvanta {

// Draws a dotted focus frame along `widget`'s edges, in its text colour.
void DrawFocusFrame(const QWidget& widget, QPainter& painter);

// Space, Return or Enter (on the keypad too) without Ctrl, Alt or Meta.
bool IsActivationKey(const QKeyEvent& event);

} // namespace norvanta
