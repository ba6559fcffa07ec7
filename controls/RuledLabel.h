// TRuledLabel: a word-wrapped label whose lines stand on ruled lines, like handwriting on the
// notebook paper it is placed on: the baseline of line n (from 0) lies at FirstBaseline +
// n * LineSpace in the label's own coordinates, whatever the font's own line spacing is.
#pragma once

#include <QLabel>

namespace norvanta {

class TRuledLabel : public QLabel {
    Q_OBJECT

public:
    explicit TRuledLabel(const QString& text = {}, QWidget* parent = nullptr);

    // A LineSpace of 0 or less draws as a plain QLabel does.
    void SetRuling(int firstBaseline, int lineSpace);
    int FirstBaseline() const { return FFirstBaseline; }
    int LineSpace() const { return FLineSpace; }

    // The number of lines the text takes at the label's width.
    int LineCount() const;
    // The height the ruled text needs at `width`: down to the lowest descent of its last line.
    bool hasHeightForWidth() const override {
        return FLineSpace > 0 || QLabel::hasHeightForWidth();
    }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FFirstBaseline = 0;
    int FLineSpace = 0;
};

} // namespace norvanta
