#include "widgets/QtMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <algorithm>

namespace norvanta {

namespace {

// A window manager's icon, three buttons and the padding around them, at 96 dpi.
constexpr int TitleBarControls = 140;
constexpr int LeastWidth = 240;

} // namespace

int MessageBoxMinimumWidth(const QString& title) {
    // The title bar's font is the desktop's, not the dialog's own (an 11-pixel one here); the
    // application font stands in for it, with some slack for a bold title.
    const QFontMetrics metrics(QApplication::font());
    const int caption = metrics.horizontalAdvance(title) * 5 / 4;
    return std::max(LeastWidth, caption + TitleBarControls);
}

void KeepCaptionReadable(QMessageBox& box) {
    // The box computes its own fixed size from its layout's minimum width at every showing; a
    // spacer across the whole grid raises that minimum.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(MessageBoxMinimumWidth(box.windowTitle()), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                    const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    KeepCaptionReadable(box);
    box.exec();
}

} // namespace norvanta
