// The program's message boxes. Qt sizes a message box to its text alone, so a short text ("File
// not found.") gives a box whose title bar, after the window manager's icon and buttons, has no
// room left for its caption ("No... nta"); these boxes are at least wide enough for it.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace norvanta {

// The least width of a box with caption `title`: the caption in the desktop's title font, with
// room for a window manager's icon and three title-bar buttons.
int MessageBoxMinimumWidth(const QString& title);

// Widens `box` to at least MessageBoxMinimumWidth of its window title; call before showing.
void KeepCaptionReadable(QMessageBox& box);

// A modal message box over `parent` (may be null) with one OK button; returns when it is closed.
void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text);

} // namespace norvanta
