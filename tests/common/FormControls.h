// The controls of the Select Location dialog and of the main window as a test reaches them: by
// their object names, as a test finds any Qt window's children. A missing control ends the test
// run with its name.
#pragma once

#include "browser/PlaceFinder.h"
#include "browser/PlaceListModel.h"
#include "controls/RingNotebook.h"
#include "controls/RolloverImage.h"
#include "controls/RuledLabel.h"
#include "controls/URLLabel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <vector>

template <class T> T* FormChild(const QObject& form, const char* name) {
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("the window has no %s", name);
    return child;
}

// NameOf(form): the control of that object name, of its own type.
#define FORM_CONTROL(Type, Name, ObjectName)                                                       \
    inline Type* Name##Of(const QObject& form) {                                                   \
        return FormChild<Type>(form, ObjectName);                                                  \
    }

FORM_CONTROL(QToolBar, ToolBar1, "ToolBar1")
FORM_CONTROL(QToolButton, ToolButton1, "ToolButton1")
FORM_CONTROL(QToolButton, ToolButton2, "ToolButton2")
FORM_CONTROL(QToolButton, FindButton, "FindButton")
FORM_CONTROL(QWidget, Panel1, "Panel1")
FORM_CONTROL(QWidget, Panel2, "Panel2")
FORM_CONTROL(QComboBox, ComboBox1, "ComboBox1")
FORM_CONTROL(QComboBox, ComboBox2, "ComboBox2")
FORM_CONTROL(QListView, ListBox1, "ListBox1")
FORM_CONTROL(QTableWidget, StringGrid1, "StringGrid1")
FORM_CONTROL(QStatusBar, StatusBar1, "StatusBar1")
FORM_CONTROL(norvanta::TPlaceListModel, PlaceList, "PlaceList")
FORM_CONTROL(norvanta::TPlaceFinder, Finder, "PlaceFinder")

// The main window's.
FORM_CONTROL(QLabel, Image1, "Image1")
FORM_CONTROL(QLabel, Label2, "Label2")
FORM_CONTROL(QLabel, Label3, "Label3")
FORM_CONTROL(QLabel, Image2, "Image2")
FORM_CONTROL(norvanta::TURLLabel, URLLabel1, "URLLabel1")
FORM_CONTROL(norvanta::TRolloverImage, Index, "Index")
FORM_CONTROL(norvanta::TRolloverImage, Edit, "Edit")
FORM_CONTROL(norvanta::TRolloverImage, Build, "Build")
FORM_CONTROL(norvanta::TRolloverImage, Help, "Help")
FORM_CONTROL(norvanta::TRolloverImage, Test, "Test")
FORM_CONTROL(norvanta::TRolloverImage, Post, "Post")
FORM_CONTROL(norvanta::TRolloverImage, Undo, "Undo")
FORM_CONTROL(norvanta::TRingNotebook, RingNotebook1, "RingNotebook1")
FORM_CONTROL(norvanta::TRuledLabel, Label4, "Label4")
FORM_CONTROL(QProgressBar, ProgressBar1, "ProgressBar1")
FORM_CONTROL(QLabel, StatusLabel, "StatusLabel")
FORM_CONTROL(QAction, ActionIndex, "ActionIndex")
FORM_CONTROL(QAction, ActionEdit, "ActionEdit")
FORM_CONTROL(QAction, ActionBuild, "ActionBuild")
FORM_CONTROL(QAction, ActionHelp, "ActionHelp")
FORM_CONTROL(QAction, ActionTest, "ActionTest")
FORM_CONTROL(QAction, ActionPost, "ActionPost")
FORM_CONTROL(QAction, ActionUndo, "ActionUndo")

#undef FORM_CONTROL

// The main window's button column, top to bottom.
inline std::vector<norvanta::TRolloverImage*> ButtonsOf(const QObject& window) {
    return {IndexOf(window), EditOf(window), BuildOf(window), HelpOf(window),
            TestOf(window),  PostOf(window), UndoOf(window)};
}
