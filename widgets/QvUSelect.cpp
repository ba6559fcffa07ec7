#include "widgets/QvUSelect.h"

#include "base/Ansi.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <memory>

namespace norvanta {

namespace {

constexpr int ToolBarHeight = 23;

} // namespace

TUSelect::TUSelect(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Select"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    AcceptBtn = new QToolButton(ToolBar);
    AcceptBtn->setObjectName(QStringLiteral("AcceptBtn"));
    // Alt+A accepts, as Return, Enter and (in the list) Space do: see keyPressEvent.
    AcceptBtn->setText(QStringLiteral("&Accept"));
    AcceptBtn->setAutoRaise(true);
    // Below the bar's 2-pixel top edge, placed by hand: the tool bar's own layout would add the
    // style's margins and squeeze the button to its height.
    AcceptBtn->setGeometry(0, 2, 41, 21);

    ListBox = new QListWidget(this);
    ListBox->setObjectName(QStringLiteral("ListBox"));
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox->setSortingEnabled(false);
    // Any double click in the list accepts, also one below the last item, as with a list box;
    // so does Space, which a list would take for selecting the item it already selects.
    ListBox->viewport()->installEventFilter(this);
    ListBox->installEventFilter(this);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(19);
    StatusBar->setSizeGripEnabled(false);
    FStatusText = new QLabel(QStringLiteral("Ready..."), StatusBar);
    // A long prompt is cut off at the dialog's edge, as in a status bar; it must not widen the
    // dialog.
    FStatusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FStatusText->setMinimumWidth(0);
    StatusBar->addWidget(FStatusText, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The tool bar lies over this space, full width (resizeEvent): in a layout, a tool bar
    // without items of its own would shrink to the style's minimum.
    layout->addSpacing(ToolBarHeight);
    layout->addWidget(ListBox, 1);
    layout->addWidget(StatusBar);

    // 237 x 292 outside with the ordinary border: the list's 229 x 223 between tool and status bar.
    resize(229, ToolBarHeight + 223 + 19);
    // Over the window it belongs to, where it stands to the main window in its 96 dpi layout
    // (the window at 310, 211, the list at 299, 169); without one at that place on the screen.
    const QPoint place(299, 169);
    if (parent && parent->window()->isVisible())
        move(parent->window()->pos() + place - QPoint(310, 211));
    else
        move(place);
    // Laid out for 96 dpi: scaled up or on a small screen the dialog must still show whole.
    KeepOnScreen(*this);

    connect(AcceptBtn, &QToolButton::clicked, this, &TUSelect::AcceptBtnClick);
}

void TUSelect::FitToContents() {
    // Wide enough for the longest item and the prompt, tall enough for the items, never smaller
    // than the laid-out size, and never larger than the screen with the window's frame.
    int widest = 0;
    const QFontMetrics items = ListBox->fontMetrics();
    for (int i = 0; i < ListBox->count(); ++i)
        widest = std::max(widest, items.horizontalAdvance(ListBox->item(i)->text()));
    const int listWidth =
        widest + 2 * ListBox->frameWidth() + 12 +
        ListBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListBox);
    const int promptWidth = FStatusText->fontMetrics().horizontalAdvance(FStatusText->text()) + 24;
    const int rows = std::max(ListBox->count(), 1) * std::max(ListBox->sizeHintForRow(0), 1);
    const int listHeight = rows + 2 * ListBox->frameWidth() + 4;
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size().shrunkBy(EstimatedFrame)
                              : QSize(INT_MAX, INT_MAX);
    resize(std::min(std::max({width(), listWidth, promptWidth}), room.width()),
           std::min(std::max(height(), ToolBarHeight + listHeight + StatusBar->height()),
                    room.height()));
    KeepOnScreen(*this);
}

void TUSelect::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    ToolBar->setGeometry(0, 0, width(), ToolBarHeight);
}

void TUSelect::SetItems(const std::vector<std::string>& items, bool paths) {
    FItems = items;
    FPathItems = paths;
    ListBox->clear();
    for (const auto& item : FItems)
        ListBox->addItem(paths ? Utf8ToQString(item) : AnsiToQString(item));
}

void TUSelect::SetStatusText(const std::string& text) {
    FStatusText->setText(AnsiToQString(text));
}

QString TUSelect::StatusText() const {
    return FStatusText->text();
}

void TUSelect::FormActivate() {
    int row = FItems.empty() ? -1 : 0;
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FPathItems ? FItems[i] == FSelectedText : AnsiSameText(FItems[i], FSelectedText)) {
            row = static_cast<int>(i);
            break;
        }
    }
    ListBox->setCurrentRow(row);
    ListBox->viewport()->update();
}

void TUSelect::AcceptBtnClick() {
    int row = ListBox->currentRow();
    bool selected = row >= 0 && ListBox->item(row)->isSelected();
    // Nothing selected in a non-empty list (a Ctrl+click can clear the selection) counts as an
    // empty choice rather than an error.
    FSelectedText = selected ? FItems[static_cast<size_t>(row)] : std::string();
    accept();
}

void TUSelect::ListBoxDblClick() {
    AcceptBtnClick();
}

void TUSelect::done(int result) {
    if (result == QDialog::Rejected)
        FSelectedText.clear();
    QDialog::done(result);
}

void TUSelect::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void TUSelect::keyPressEvent(QKeyEvent* event) {
    // Accept is the dialog's default button: Return and Enter take the selected item from
    // wherever the focus is. (A tool button cannot be a dialog's default push button.)
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        AcceptBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TUSelect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            AcceptBtnClick();
            return true;
        }
    }
    // Queued, so that the list first handles the click itself and selects the item under it.
    if (watched == ListBox->viewport() && event->type() == QEvent::MouseButtonDblClick)
        QMetaObject::invokeMethod(this, &TUSelect::ListBoxDblClick, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

bool TUSelectDlg::Execute(QWidget* parent) {
    auto form = std::make_unique<TUSelect>(parent);
    FForm = form.get();
    struct TClearForm {
        TUSelect*& Form;
        ~TClearForm() { Form = nullptr; }
    } clearForm{FForm};
    form->SetSelectedText(FSelectedItem);
    form->SetItems(FItems, FPathItems);
    if (!FPrompt.empty())
        form->SetStatusText(FPrompt);
    form->FitToContents();
    int result = form->exec();
    FSelectedItem = form->SelectedText();
    return result == QDialog::Accepted;
}

} // namespace norvanta
