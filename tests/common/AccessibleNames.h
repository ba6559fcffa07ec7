// The controls of a window that a screen reader would announce without a name: every button, box,
// list, table, line, progress bar and picture below `window`, by the name that Qt's accessibility
// layer gives it (its own, or its text). Qt's inner parts (the scroll bars, the headers, the lists
// inside drop-down boxes) are left out: they are not the window's controls; so is what it does not
// show. Run it on a shown window.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStringList>
#include <QWidget>

inline QStringList ControlsWithoutAccessibleName(QWidget& window,
                                                 const QStringList& controlClasses = {}) {
    QStringList missing;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        bool inner = qobject_cast<QHeaderView*>(widget) != nullptr;
        for (QWidget* up = widget->parentWidget(); up && up != &window; up = up->parentWidget())
            inner = inner || qobject_cast<QComboBox*>(up) != nullptr;
        const auto* label = qobject_cast<QLabel*>(widget);
        const bool control =
            qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
            qobject_cast<QAbstractItemView*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QProgressBar*>(widget) || (label && !label->pixmap().isNull()) ||
            controlClasses.contains(QString::fromLatin1(widget->metaObject()->className()));
        // What the window does not show (a tool bar's overflow button, a table's corner between
        // hidden headers) is not read out either.
        const bool shown =
            widget->isVisibleTo(&window) && widget->width() > 0 && widget->height() > 0;
        if (inner || !control || !shown)
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
            missing << widget->metaObject()->className() + QStringLiteral(" ") +
                           widget->objectName();
    }
    return missing;
}
