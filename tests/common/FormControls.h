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

inline QToolBar* ToolBar1Of(const QObject& form) {
    return FormChild<QToolBar>(form, "ToolBar1");
}
inline QToolButton* ToolButton1Of(const QObject& form) {
    return FormChild<QToolButton>(form, "ToolButton1");
}
inline QToolButton* ToolButton2Of(const QObject& form) {
    return FormChild<QToolButton>(form, "ToolButton2");
}
inline QToolButton* FindButtonOf(const QObject& form) {
    return FormChild<QToolButton>(form, "FindButton");
}
inline QWidget* Panel1Of(const QObject& form) {
    return FormChild<QWidget>(form, "Panel1");
}
inline QWidget* Panel2Of(const QObject& form) {
    return FormChild<QWidget>(form, "Panel2");
}
inline QComboBox* ComboBox1Of(const QObject& form) {
    return FormChild<QComboBox>(form, "ComboBox1");
}
inline QComboBox* ComboBox2Of(const QObject& form) {
    return FormChild<QComboBox>(form, "ComboBox2");
}
inline QListView* ListBox1Of(const QObject& form) {
    return FormChild<QListView>(form, "ListBox1");
}
inline QTableWidget* StringGrid1Of(const QObject& form) {
    return FormChild<QTableWidget>(form, "StringGrid1");
}
inline QStatusBar* StatusBar1Of(const QObject& form) {
    return FormChild<QStatusBar>(form, "StatusBar1");
}
// The place list's model and the find line have one each.
inline norvanta::TPlaceListModel* PlaceListOf(const QObject& form) {
    return FormChild<norvanta::TPlaceListModel>(form, "PlaceList");
}
inline norvanta::TPlaceFinder* FinderOf(const QObject& form) {
    return FormChild<norvanta::TPlaceFinder>(form, "PlaceFinder");
}
