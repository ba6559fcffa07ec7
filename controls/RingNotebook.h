// TRingNotebook: a panel that looks like a sheet of ruled notebook paper, with an optional ring
// binder down its left edge and two optional punched holes. Other widgets may be placed inside it.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace norvanta {

// Turns a colour in the Windows TColor layout (low byte red, then green, then blue) into a QColor.
QColor TColorToQColor(std::uint32_t Color);

class TRingNotebook : public QWidget {
    Q_OBJECT

public:
    // Builds the panel with the look of a fresh notebook sheet: ring binder shown, no holes, white
    // paper, light-blue lines every 23 pixels, light-red margin at 80, holes at 60, maroon binder.
    explicit TRingNotebook(QWidget* Parent = nullptr);

    // Each setter stores the value and asks for one full repaint, but only when it differs from
    // the stored value. A LineSpace of 0 or less is kept and draws no ruled lines; a
    // MarginPosition of 0 or less draws no margin line.
    bool ShowRingBinder() const { return FShowRingBinder; }
    void SetShowRingBinder(bool Value);
    bool ShowHoles() const { return FShowHoles; }
    void SetShowHoles(bool Value);
    QColor PaperColor() const { return FPaperColor; }
    void SetPaperColor(const QColor& Value);
    int LineSpace() const { return FLineSpace; }
    void SetLineSpace(int Value);
    QColor LineColor() const { return FLineColor; }
    void SetLineColor(const QColor& Value);
    int MarginPosition() const { return FMarginPosition; }
    void SetMarginPosition(int Value);
    QColor MarginColor() const { return FMarginColor; }
    void SetMarginColor(const QColor& Value);
    int HolePosition() const { return FHolePosition; }
    void SetHolePosition(int Value);
    QColor BinderColor() const { return FBinderColor; }
    void SetBinderColor(const QColor& Value);

    // The x coordinate where the paper starts: 28 beside the ring binder, 0 without it.
    int PaperOffset() const { return FPaperOffset; }

    // Draws the whole panel as it looks now into a new image of the panel's size.
    QImage RenderSheet() const;

    // The ring binder picture tiled down the left edge (52 x 38), as stored in the library.
    static QImage RingBinderPicture();

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    bool FShowRingBinder = true;
    bool FShowHoles = false;
    QColor FPaperColor{255, 255, 255};
    int FLineSpace = 23;
    QColor FLineColor{165, 172, 246};
    int FMarginPosition = 80;
    QColor FMarginColor{255, 143, 143};
    int FHolePosition = 60;
    QColor FBinderColor{128, 0, 0};
    int FPaperOffset = 28;
};

} // namespace norvanta
