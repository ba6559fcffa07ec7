// TURLLabel: a label that acts as a link. It is drawn in blue underlined text with a hand cursor,
// and a left-button click hands its URL to the opener. A caption never given a text of its own
// follows the URL. Tab reaches it: it then shows a focus frame, and Space, Return or Enter open the
// URL as a click does.
#pragma once

#include <QLabel>
#include <QString>
#include <functional>

namespace norvanta {

class TURLLabel : public QLabel {
    Q_OBJECT

public:
    // Takes the address to open; its result is not examined.
    using TOpener = std::function<void(const QString&)>;

    // Builds an empty label in blue (0, 0, 255) underlined text with the hand cursor; a click opens
    // the URL with the desktop's default program (QDesktopServices).
    explicit TURLLabel(QWidget* parent = nullptr);

    QString URL() const { return FURL; }
    // Does nothing when value equals the URL. Otherwise, when the caption is empty or shows the
    // old URL, the caption takes value first; then value becomes the URL.
    void SetURL(const QString& value);

    QString Caption() const { return text(); }
    // Sets the text shown; an emptied caption falls back to the URL.
    void SetCaption(const QString& value);
    // Hides QLabel::setText so that callers through this class keep the caption rule.
    void setText(const QString& value) { SetCaption(value); }

    // Replaces the way a click opens the URL (tests record it instead).
    void SetOpener(TOpener opener) { FOpener = std::move(opener); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString FURL;
    TOpener FOpener;
    bool FLeftPressed = false;
};

} // namespace norvanta
