// The form placement operations (suite/ProgramKey.h) on a Qt top-level widget: the widget's
// objectName names its subkey; position and size are those of the outer frame.
#pragma once

#include "suite/ProgramKey.h"

class QWidget;

namespace norvanta {

class TQtFormPlacement : public IFormPlacement {
public:
    // `form` must outlive this object.
    explicit TQtFormPlacement(QWidget& form) : FForm(form) {}

    std::string Name() const override;
    int Left() const override;
    void SetLeft(int value) override;
    int Top() const override;
    void SetTop(int value) override;
    int Width() const override;
    void SetWidth(int value) override;
    int Height() const override;
    void SetHeight(int value) override;
    bool Visible() const override;
    void SetVisible(bool value) override;
    int WindowState() const override;
    void SetWindowState(int value) override;

private:
    QWidget& FForm;
};

// The primary screen's size; 0 x 0 when there is no screen.
class TQtScreen : public IScreen {
public:
    int Width() const override;
    int Height() const override;
};

} // namespace norvanta
