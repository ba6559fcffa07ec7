// The Select Location dialog's controls as a test reaches them: by their object names, as a
// test finds any Qt dialog's children. A missing control ends the test run with its name.
#pragma once

#include "browser/PlaceFinder.h"
#include "browser/PlaceListModel.h"

#include <QComboBox>
#include <QListView>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

template <class T> T* FormChild(const QObject& form, const char* name) {
    T* child = form.findChild<T*>(QString::fromLatin1(name));
    if (!child)
        qFatal("the dialog has no %s", name);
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

#undef FORM_CONTROL
