/*
 * Wraps the label's text with QTextLayout and sets each baseline on a rule instead of using the
 * font's spacing. Painting, height and line count all go through LayOut, so they agree on the line
 * breaks at a given width. Each call builds a new layout from the current text and font.
 */
#include "controls/RuledLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace norvanta {

namespace {

// Lays the text of `layout` out in lines of `width`, each line's baseline on the next rule.
int LayOut(QTextLayout& layout, int width, int firstBaseline, int lineSpace) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, firstBaseline + count * lineSpace - line.ascent()));
        ++count;
    }
    layout.endLayout();
    return count;
}

} // namespace

TRuledLabel::TRuledLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
}

void TRuledLabel::SetRuling(int firstBaseline, int lineSpace) {
    if (FFirstBaseline == firstBaseline && FLineSpace == lineSpace)
        return;
    FFirstBaseline = firstBaseline;
    FLineSpace = lineSpace;
    // The height for a given width depends on both values, so the parent's layout has to ask
    // again.
    updateGeometry();
    update();
}

int TRuledLabel::LineCount() const {
    QTextLayout layout(text(), font());
    return LayOut(layout, width(), FFirstBaseline, std::max(FLineSpace, 1));
}

int TRuledLabel::heightForWidth(int width) const {
    if (FLineSpace <= 0)
        return QLabel::heightForWidth(width);
    QTextLayout layout(text(), font());
    const int count = LayOut(layout, width, FFirstBaseline, FLineSpace);
    if (count == 0)
        return 0;
    const QTextLine last = layout.lineAt(count - 1);
    return qCeil(last.y() + last.height());
}

void TRuledLabel::paintEvent(QPaintEvent* event) {
    if (FLineSpace <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    QTextLayout layout(text(), font());
    LayOut(layout, width(), FFirstBaseline, FLineSpace);
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(0, 0));
}

} // namespace norvanta
