// TRingNotebook: a panel that looks like a sheet of ruled notebook paper, with an optional ring
// binder down its left edge and two optional punched holes. Other widgets may be placed inside it.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <cstdint>

namespace norvanta {

// Turns a colour in the Windows TColor layout (low byte red, then green, then blue) into a QColor.
QColor TColorToQColor(std::uint32_t color);

class TRingNotebook : public QWidget {
    Q_OBJECT

public:
    // Builds the panel with the look of a fresh notebook sheet: ring binder shown, no holes, white
    // paper, light-blue lines every 23 pixels, light-red margin at 80, holes at 60, maroon binder.
    explicit TRingNotebook(QWidget* parent = nullptr);

    // Each setter stores the value and asks for one full repaint, but only when it differs from
    // the stored value. A LineSpace of 0 or less is kept and draws no ruled lines; a
    // MarginPosition of 0 or less draws no margin line.
    bool ShowRingBinder() const { return FShowRingBinder; }
    void SetShowRingBinder(bool value);
    bool ShowHoles() const { return FShowHoles; }
    void SetShowHoles(bool value);
    QColor PaperColor() const { return FPaperColor; }
    void SetPaperColor(const QColor& value);
    int LineSpace() const { return FLineSpace; }
    void SetLineSpace(int value);
    QColor LineColor() const { return FLineColor; }
    void SetLineColor(const QColor& value);
    int MarginPosition() const { return FMarginPosition; }
    void SetMarginPosition(int value);
    QColor MarginColor() const { return FMarginColor; }
    void SetMarginColor(const QColor& value);
    int HolePosition() const { return FHolePosition; }
    void SetHolePosition(int value);
    QColor BinderColor() const { return FBinderColor; }
    void SetBinderColor(const QColor& value);

    // The x coordinate where the paper starts: 28 beside the ring binder, 0 without it.
    int PaperOffset() const { return FPaperOffset; }

    // Draws the whole panel as it looks now into a new image of the panel's size.
    QImage RenderSheet() const;

    // How many times a paint has had to draw the sheet anew (a new size or a changed property);
    // the other paints copy the sheet drawn last.
    int SheetRenders() const { return FSheetRenders; }

    // The ring binder picture tiled down the left edge (52 x 38), as stored in the library.
    static QImage RingBinderPicture();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    template <typename T> void Change(T& field, const T& value);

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
    QImage FSheet; // the sheet as drawn last; a null image after a change
    int FSheetRenders = 0;
};

} // namespace norvanta
