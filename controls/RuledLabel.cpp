#include "controls/RuledLabel.h"

#include <QPainter>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace norvanta {

namespace {

// Lays `Text` out in lines of `Width`, each line's baseline on the next rule.
int LayOut(QTextLayout& Layout, int Width, int FirstBaseline, int LineSpace) {
    QTextOption Option(Qt::AlignLeft);
    Option.setWrapMode(QTextOption::WordWrap);
    Layout.setTextOption(Option);
    Layout.beginLayout();
    int Count = 0;
    for (QTextLine Line = Layout.createLine(); Line.isValid(); Line = Layout.createLine()) {
        Line.setLineWidth(Width);
        Line.setPosition(QPointF(0, FirstBaseline + Count * LineSpace - Line.ascent()));
        ++Count;
    }
    Layout.endLayout();
    return Count;
}

} // namespace

TRuledLabel::TRuledLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
    setWordWrap(true);
}

void TRuledLabel::SetRuling(int FirstBaseline, int LineSpace) {
    if (FFirstBaseline == FirstBaseline && FLineSpace == LineSpace)
        return;
    FFirstBaseline = FirstBaseline;
    FLineSpace = LineSpace;
    updateGeometry();
    update();
}

int TRuledLabel::LineCount() const {
    QTextLayout Layout(text(), font());
    return LayOut(Layout, width(), FFirstBaseline, std::max(FLineSpace, 1));
}

int TRuledLabel::heightForWidth(int Width) const {
    if (FLineSpace <= 0)
        return QLabel::heightForWidth(Width);
    QTextLayout Layout(text(), font());
    const int Count = LayOut(Layout, Width, FFirstBaseline, FLineSpace);
    if (Count == 0)
        return 0;
    const QTextLine Last = Layout.lineAt(Count - 1);
    return qCeil(Last.y() + Last.height());
}

void TRuledLabel::paintEvent(QPaintEvent* Event) {
    if (FLineSpace <= 0) {
        QLabel::paintEvent(Event);
        return;
    }
    QTextLayout Layout(text(), font());
    LayOut(Layout, width(), FFirstBaseline, FLineSpace);
    QPainter Painter(this);
    Painter.setPen(palette().color(foregroundRole()));
    Layout.draw(&Painter, QPointF(0, 0));
}

} // namespace norvanta
