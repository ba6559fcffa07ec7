// The selection list dialog: the user picks one text out of a list, with a prompt in the status
// bar. TUSelectDlg is the component a window holds; it builds, shows and releases the form
// TUSelect on each Execute. Texts are Windows-1252, as everywhere in the program, unless the items
// are said to be paths (the system's bytes, shown decoded from UTF-8).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace norvanta {

// The dialog form. Its selected text is, on entry, the item to preselect and, on exit, the
// chosen item, or empty when the dialog was cancelled or nothing was chosen.
class TUSelect : public QDialog {
    Q_OBJECT

public:
    explicit TUSelect(QWidget* parent = nullptr);

    // With `paths`, the items are paths: shown decoded from UTF-8 and preselected by their exact
    // bytes; otherwise program text, preselected without regard to case.
    void SetItems(const std::vector<std::string>& items, bool paths = false);
    void SetStatusText(const std::string& text);
    // Widens and heightens the dialog from its laid-out 229 x 265 to show every item and the
    // prompt whole, as far as the screen allows, and keeps it on the screen. Execute calls it.
    void FitToContents();
    QString StatusText() const;
    const std::string& SelectedText() const { return FSelectedText; }
    void SetSelectedText(std::string text) { FSelectedText = std::move(text); }

    // Preselects the first item equal to the selected text without regard to case, or else the
    // first item.
    void FormActivate();
    // Takes the selected item (empty when the list is empty or nothing is selected) and closes
    // the dialog as accepted.
    void AcceptBtnClick();
    void ListBoxDblClick();

    QToolBar* ToolBar;
    QToolButton* AcceptBtn;
    QListWidget* ListBox;
    QStatusBar* StatusBar;

    // A cancel (the window's close button) empties the selected text.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* FStatusText;
    std::vector<std::string> FItems;
    bool FPathItems = false;
    std::string FSelectedText;
};

class TUSelectDlg {
public:
    TUSelectDlg() = default;
    TUSelectDlg(const TUSelectDlg&) = delete;
    TUSelectDlg& operator=(const TUSelectDlg&) = delete;

    // Shown in the status bar; empty leaves "Ready...".
    const std::string& Prompt() const { return FPrompt; }
    void SetPrompt(std::string prompt) { FPrompt = std::move(prompt); }
    // The choices, in the order shown (never sorted).
    const std::vector<std::string>& Items() const { return FItems; }
    void SetItems(std::vector<std::string> items) { FItems = std::move(items); }
    // True when the items are paths (see TUSelect::SetItems); false by default.
    void SetPathItems(bool paths) { FPathItems = paths; }
    // Before Execute the item to preselect; after it the chosen item, or empty.
    const std::string& SelectedItem() const { return FSelectedItem; }
    void SetSelectedItem(std::string item) { FSelectedItem = std::move(item); }

    // Shows the dialog modally over `parent`'s window (on the screen's fixed place without one)
    // and returns true when
    // it was closed by accepting; SelectedItem then holds the choice. Whatever the form raises
    // passes to the caller after the form is released.
    bool Execute(QWidget* parent = nullptr);

    // The form while Execute runs, else null.
    TUSelect* Form() const { return FForm; }

private:
    std::string FPrompt;
    std::vector<std::string> FItems;
    bool FPathItems = false;
    std::string FSelectedItem;
    TUSelect* FForm = nullptr;
};

} // namespace norvanta
