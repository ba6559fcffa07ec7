// A one-line label for status texts: a text wider than the label is cut at its end with "…", and
// the whole text shows as the label's tooltip. The text never widens the label or its window: the
// label asks its layout for the height of a line and no width.
#pragma once

#include <QLabel>

namespace norvanta {

class TElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit TElidedLabel(QWidget* parent = nullptr);

    // The text as drawn: the whole text when it fits, else its beginning and "…".
    QString ShownText() const;
    bool Elided() const { return ShownText() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace norvanta
