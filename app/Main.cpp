#include "app/Main.h"

#include "actions/DatabaseBuild.h"
#include "actions/PlaceUpdate.h"
#include "actions/PlaceWarnings.h"
#include "actions/Revisions.h"
#include "actions/SourceCheck.h"
#include "actions/WeatherImport.h"
#include "app/DesktopServices.h"
#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/Version.h"
#include "browser/QvSelectLocation.h"
#include "controls/ElidedLabel.h"
#include "controls/PngResource.h"
#include "controls/RingNotebook.h"
#include "controls/RolloverImage.h"
#include "controls/RuledLabel.h"
#include "controls/URLLabel.h"
#include "data/DesignTable.h"
#include "data/WeatherFile.h"
#include "platform/Launcher.h"
#include "platform/Sound.h"
#include "suite/MakerInfo.h"
#include "suite/RegionIndex.h"
#include "suite/StdFolders.h"
#include "suite/SysInfo.h"
#include "widgets/AfterFirstPaint.h"
#include "widgets/QtMessageBox.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPixmapCache>
#include <QProgressBar>
#include <QPushButton>
#include <QResource>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <exception>
#include <filesystem>

// Q_INIT_RESOURCE must be used outside any namespace. The pictures sit in a static library, so
// nothing would otherwise pull their registration into the program.
static void InitImageResources() {
    Q_INIT_RESOURCE(images);
}

namespace norvanta {

namespace {

constexpr const char* SettingsFileName = "Norvanta.ini";
constexpr const char* SettingsSection = "Settings";
constexpr const char* EditorKey = "Editor";

// "MS Sans Serif" is not on a Linux desktop; the style hint makes fontconfig give the system's
// sans serif in its place.
QFont SansSerifFont(int pixelSize) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

// Comic Neue stands in for Comic Sans MS where that is not installed.
QFont ComicFont(int pixelSize, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue")});
    font.setStyleHint(QFont::Cursive);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel* CreateLabel(QWidget* parent, const char* name, const QRect& geometry, const char* text,
                    const QFont& font) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// The link label sizes itself to its caption, so that only the caption reacts to the pointer, and,
// being right-aligned, keeps its right edge where it is, so that it stays flush with the controls
// above it whatever the font.
void FitToCaption(QLabel* label) {
    const QRect bounds = label->geometry();
    const int width = label->fontMetrics().horizontalAdvance(label->text());
    label->setGeometry(bounds.x() + bounds.width() - width, bounds.y(), width, bounds.height());
}

// Six buttons show the same plate when hovered as when not: a picture whose bytes were decoded
// before is taken from the cache, which spares a part of the start-up.
QPixmap Picture(const char* name) {
    const QString path = QStringLiteral(":/norvanta/images/") + QString::fromLatin1(name);
    const QResource resource(path);
    const QString key =
        QStringLiteral("norvanta-picture-%1-%2")
            .arg(qHash(QByteArrayView(reinterpret_cast<const char*>(resource.data()),
                                      static_cast<qsizetype>(resource.size()))))
            .arg(resource.size());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(ReadPng(path));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// The open-file dialog's listing, cut to folders and the files the user may run.
class TProgramsOnly : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }
};

// The button column, top to bottom, one row per button. `Name` names the button (its object name
// and its name for a screen reader) and, after "Action", its action, which Alt with `Key` runs;
// a click runs `Click`. The hint is the notebook's text while the pointer is over the button.
struct TButtonRow {
    const char* Name;
    Qt::Key Key;
    const char* Picture;
    const char* HoverPicture;
    const char* Hint;
    void (TLocationDlg::*Click)();
    void (TLocationDlg::*Execute)();
};

const TButtonRow ButtonColumn[] = {
    {"Index", Qt::Key_I, "btn-index.png", "btn-index-hover.png",
     "The index file allows you to subdivide the world into regions and sub-regions.  Normally "
     "the regions would be countries and the sub-regions would be local zones.  Just follow the "
     "format of our file and remember to save your changes before closing the NotePad.",
     &TLocationDlg::IndexClick, &TLocationDlg::ActionIndexExecute},
    {"Edit", Qt::Key_E, "btn-edit.png", "btn-edit-hover.png",
     "Each record contains weather information about a location.  You can edit this data in "
     "your standard text editor by pressing this button.  Remember to save your revisions and "
     "post the changes to Quorvane once tested.",
     &TLocationDlg::EditClick, &TLocationDlg::ActionEditExecute},
    {"Build", Qt::Key_B, "btn-build.png", "btn-build-hover.png",
     "When you click the build button, the entire database will be re-build.  After building, "
     "press the test button to make sure that all is in order.",
     &TLocationDlg::BuildClick, &TLocationDlg::ActionBuildExecute},
    {"Help", Qt::Key_H, "btn-help.png", "btn-help-hover.png",
     "View help file.  We take you through a simple example of how to update the database.",
     &TLocationDlg::HelpClick, &TLocationDlg::ActionHelpExecute},
    {"Test", Qt::Key_T, "btn-test.png", "btn-test-hover.png",
     "After making any changes, test the database.  You must go to all the places that you "
     "revised to ensure that all is correct.",
     &TLocationDlg::TestClick, &TLocationDlg::ActionTestExecute},
    {"Post", Qt::Key_P, "btn-post.png", "btn-post-hover.png",
     "If you have made changes, please post them to us.  We will then add these to the main "
     "database source so that everyone can get the benefit of your work.",
     &TLocationDlg::PostClick, &TLocationDlg::ActionPostExecute},
    {"Undo", Qt::Key_U, "btn-undo.png", "btn-undo-hover.png",
     "If you make any mistakes, press this button and we will restore the initial database and "
     "your changes will be lost.  So, if you want to keep the revisions that you have made, make "
     "a backup.",
     &TLocationDlg::UndoClick, &TLocationDlg::ActionUndoExecute},
};

// The first button's top edge, and the step from one button's top edge to the next.
constexpr int ButtonColumnTop = 88;
constexpr int ButtonPitch = 32;

} // namespace

TLocationDlg::TLocationDlg(TLocationDlgServices services, QWidget* parent)
    // A normal window, not a dialog, so that the task bar lists it; without minimise and maximise.
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      MapiControl1(services.MailSender ? *services.MailSender : DesktopModule().MailSender()),
      FServices(std::move(services)),
      FSoundPlayer(FServices.SoundPlayer ? FServices.SoundPlayer : &DesktopModule().SoundPlayer()),
      FLauncher(FServices.Launcher ? FServices.Launcher : &DesktopModule().Launcher()),
      FTask(std::make_unique<TBackgroundTask>()) {
    InitImageResources();

    CreateControls();

    MapiControl1.ShowDialog = false;
    MapiControl1.UseAppHandle = true;
    MapiControl1.Subject = "Norvanta Database";
    MapiControl1.OnMapiError = [this](TMapiControl& sender, int32_t errCode) {
        MapiControl1MapiError(sender, errCode);
    };

    FormCreate();
}

TLocationDlg::~TLocationDlg() {
    // A work still running uses the window's state: it is stopped and waited for first.
    FTask.reset();
    FormDestroy();
}

void TLocationDlg::CreateControls() {
    setObjectName(QStringLiteral("LocationDlg"));
    setWindowTitle(QStringLiteral("Norvanta  Version ") + QLatin1String(ProgramVersion));
    setWindowIcon(QIcon(Picture("norvanta.png")));
    setFont(SansSerifFont(11));
    // The button-face colour as the window's own: a background role of Button would also make
    // every child draw its text in the button-text colour.
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Button));
    setPalette(windowPalette);
    setAutoFillBackground(true);
    setFixedSize(449, 350);
    move(310, 211);
    // Weather files dropped on the window are imported (FormDragDrop).
    setAcceptDrops(true);
    // The position is laid out for 96 dpi; scaled up or on a small screen the window would run
    // off the screen.
    KeepOnScreen(*this);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 43, 40);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(Picture("sun-cloud.png"));
    Image1->setAccessibleName(QStringLiteral("Sun and cloud"));

    Label2 = CreateLabel(this, "Label2", {64, 8, 188, 35}, "Norvanta", ComicFont(24, true));
    Label3 = CreateLabel(this, "Label3", {64, 46, 126, 23}, "Database Builder", ComicFont(16));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(366, 8, 75, 44);
    Image2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image2->setPixmap(
        Picture("logo.png").scaled(75, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image2->setAccessibleName(QStringLiteral("Quorvane logo"));

    URLLabel1 = new TURLLabel(this);
    URLLabel1->setObjectName(QStringLiteral("URLLabel1"));
    URLLabel1->setGeometry(360, 55, 81, 13);
    URLLabel1->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont linkFont = SansSerifFont(11);
    linkFont.setUnderline(true);
    URLLabel1->setFont(linkFont);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(8, 75, 435, 3);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    CreateButtonColumn();

    RingNotebook1 = new TRingNotebook(this);
    RingNotebook1->setObjectName(QStringLiteral("RingNotebook1"));
    RingNotebook1->setGeometry(96, 88, 345, 209);
    RingNotebook1->SetShowRingBinder(false);
    RingNotebook1->SetShowHoles(false);
    RingNotebook1->SetPaperColor(Qt::white);
    RingNotebook1->SetLineSpace(23);
    RingNotebook1->SetLineColor(TColorToQColor(16166053));
    RingNotebook1->SetMarginPosition(60);
    RingNotebook1->SetMarginColor(TColorToQColor(9408511));
    RingNotebook1->SetHolePosition(40);
    RingNotebook1->SetBinderColor(QColor(128, 0, 0));
    RingNotebook1->setAccessibleName(QStringLiteral("Hint"));

    Label4 = new TRuledLabel(QStringLiteral("This program will allow you to manually edit the "
                                            "norvanta database to suit your needs."),
                             RingNotebook1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(72, 1, 265, 208);
    Label4->setFont(ComicFont(16));
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetTextColor(Label4, QColor(128, 128, 128));
    // The paper is white in every theme: the grey hint on it keeps no background of its own, also
    // where a style sheet gives every widget one.
    Label4->setStyleSheet(QStringLiteral("background: transparent; color: rgb(128, 128, 128);"));
    // Like handwriting on the paper: each line of the hint stands on one of the ruled lines.
    Label4->SetRuling(RingNotebook1->LineSpace() - Label4->y(), RingNotebook1->LineSpace());
    RingNotebook1->setAccessibleDescription(Label4->text());

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(96, 298, 345, 9);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
    ProgressBar1->hide();

    StatusLabel = new TElidedLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setGeometry(8, 320, 431, 18);
    StatusLabel->setFont(ComicFont(13));
    StatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StatusLabel->setText(QStringLiteral("Ready..."));
    SetTextColor(StatusLabel, QColor(0, 0, 128));
    FollowDarkTheme();

    FStopWork = new QAction(QStringLiteral("StopWork"), this);
    FStopWork->setObjectName(QStringLiteral("StopWork"));
    FStopWork->setShortcut(QKeySequence(Qt::Key_Escape));
    FStopWork->setEnabled(false);
    addAction(FStopWork);
    connect(FStopWork, &QAction::triggered, this, [this] { FTask->Stop(); });
}

void TLocationDlg::FollowDarkTheme() {
    // The window takes the theme's colours; on a dark one the navy status text and the logo's
    // dark lettering would vanish: the text turns a light blue, the logo gets a light plate.
    ensurePolished();
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    SetTextColor(StatusLabel, dark ? QColor(150, 175, 255) : QColor(0, 0, 128));
    Image2->setStyleSheet(dark ? QStringLiteral("background-color: rgb(255, 255, 255); "
                                                "border-radius: 3px;")
                               : QString());
}

void TLocationDlg::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && StatusLabel && !FFollowingTheme) {
        FFollowingTheme = true;
        FollowDarkTheme();
        FFollowingTheme = false;
    }
}

void TLocationDlg::CreateButtonColumn() {
    int y = ButtonColumnTop;
    for (const TButtonRow& row : ButtonColumn) {
        const QString name = QString::fromLatin1(row.Name);
        auto* button = new TRolloverImage(this);
        button->setObjectName(name);
        button->setGeometry(8, y, 76, 28);
        button->SetPicture(Picture(row.Picture));
        button->SetPicture2(Picture(row.HoverPicture));
        button->setCursor(Qt::PointingHandCursor);
        // The hint is the notebook's text, never a tooltip.
        const QString hint = QString::fromLatin1(row.Hint);
        button->setProperty("Hint", hint);
        // A screen reader says what the picture says, and what the notebook would explain.
        button->setAccessibleName(name);
        button->setAccessibleDescription(hint);
        connect(button, &TRolloverImage::OnMouseEnter, this, &TLocationDlg::EnterButton);
        connect(button, &TRolloverImage::OnClick, this, row.Click);
        FButtons.push_back(button);
        y += ButtonPitch;
    }
    // Tab goes down the button column, then to the link; the first button has the focus first,
    // so that a Space at the start presses a button, not the link.
    QWidget* previous = nullptr;
    for (QWidget* next : FButtons) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(previous, URLLabel1);
    FButtons.front()->setFocus(Qt::OtherFocusReason);

    for (const TButtonRow& row : ButtonColumn) {
        const QString name = QStringLiteral("Action") + QString::fromLatin1(row.Name);
        auto* action = new QAction(name, this);
        action->setObjectName(name);
        action->setShortcut(QKeySequence(Qt::ALT | row.Key));
        addAction(action);
        connect(action, &QAction::triggered, this, row.Execute);
        FActions.push_back(action);
    }
}

void TLocationDlg::ReportError(const std::string& text) {
    if (FServices.ReportError)
        FServices.ReportError(text);
    else
        ShowErrorReport(this, text);
}

void TLocationDlg::Guarded(const std::function<void()>& body) {
    Guard([this](const std::string& text) { ReportError(text); }, body);
}

std::string TLocationDlg::StatusText() const {
    return QStringToAnsi(StatusLabel->text());
}

void TLocationDlg::SetStatusText(const std::string& text) {
    StatusLabel->setText(AnsiToQString(text));
}

void TLocationDlg::FormCreate() {
    // Each step is reported on its own, so that the state of the later ones exists for the actions
    // even when an earlier one fails (a registry value of the wrong type, say).
    Guarded([&] {
        FProgramFolder = AddBackslash(FServices.ProgramFolder.empty() ? StdFolders().ProgramFolder
                                                                      : FServices.ProgramFolder);
        FSharedDataFolder =
            AddBackslash(FServices.SharedDataFolder.empty() ? StdFolders().SharedDataFolder
                                                            : FServices.SharedDataFolder);
    });
    Guarded([&] {
        TIniFile settings(FProgramFolder + SettingsFileName);
        FEditorPath = StoredPath(settings.ReadString(SettingsSection, EditorKey, FEditorPath));
    });
    Guarded([&] { GetRegisteredUser(FOwnerName, FOrganisationName); });
    Guarded([&] { FUserMailAddress = GetDefaultMailAddress(); });
    Guarded([&] {
        FRegionIndex = std::make_unique<TIniFile>(FProgramFolder + "Regions.idx");
        FRegionSections = ReadRegionSections(*FRegionIndex);
    });
    Guarded([&] {
        URLLabel1->SetURL(AnsiToQString(MakerInfo().web));
        // Through the launcher, so that a desktop with no web browser says so.
        URLLabel1->SetOpener([this](const QString& address) {
            Guarded([&] {
                const std::string url = QUrl::fromUserInput(address).toString().toStdString();
                const TLaunchResult result = FLauncher->OpenDocument(url);
                if (!result.Ok())
                    ReportError(LaunchFailureText(result) + "\nNo program could show " + url +
                                ". Set a default web browser in the desktop's settings, or "
                                "open the address in a browser yourself.");
            });
        });
        URLLabel1->SetCaption(AnsiToQString(MakerInfo().web));
        // Measuring the caption loads the fonts, which would hold the window back from the
        // screen: the label takes its caption's width once the window is painted. Until then it
        // reaches left to Label3, so that the first paint shows the whole caption, right-aligned
        // where it stays.
        const QRect bounds = URLLabel1->geometry();
        URLLabel1->setGeometry(
            QRect(QPoint(Label3->geometry().right() + 1, bounds.y()), bounds.bottomRight()));
        AfterFirstPaint(*this, [this] { FitToCaption(URLLabel1); });
    });
    // A build or install killed half-way is finished or cleared once the window is up.
    AfterFirstPaint(*this, [this] { TidyBuildFolders(FProgramFolder, FSharedDataFolder); });
    SetStatusText("Ready...");
}

void TLocationDlg::FormClose() {
    Guarded([&] {
        TIniFile settings(FProgramFolder + SettingsFileName);
        settings.WriteString(SettingsSection, EditorKey, FEditorPath);
    });
}

void TLocationDlg::FormDestroy() {
    FRegionIndex.reset();
    FRegionSections.clear();
}

void TLocationDlg::closeEvent(QCloseEvent* event) {
    // The window closes once its work has ended: a search simply stops, a build or an import
    // asks first whether to finish it or stop it.
    if (FTask->Running()) {
        // While the question is open the work goes on up to the step it cannot take back (a
        // build's install), and waits there for the answer; a work already past that step says
        // so instead of promising that a stop leaves things as they were.
        const bool held = FTask->Hold();
        const std::string& question = held ? FCloseQuestion : FCloseQuestionLate;
        const TCloseChoice choice =
            question.empty() ? TCloseChoice::StopAndClose : AskCloseWhileBusy(question);
        if (choice == TCloseChoice::StopAndClose)
            FTask->Stop();
        FTask->Release();
        // The work may have ended while the question was open.
        if (choice == TCloseChoice::KeepOpen || FTask->Running()) {
            event->ignore();
            FCloseWhenDone = FCloseWhenDone || choice != TCloseChoice::KeepOpen;
            return;
        }
    }
    // A settings file that cannot be written has been reported; the program still ends, since
    // keeping the window open would not make the file writable.
    FormClose();
    event->accept();
}

void TLocationDlg::EnterButton(QObject* sender) {
    Guarded([&] {
        FSoundPlayer->PlayAlias("QSMouseOver");
        Label4->setText(sender->property("Hint").toString());
        RingNotebook1->setAccessibleDescription(Label4->text());
    });
}

void TLocationDlg::IndexClick() {
    ActionIndexExecute();
}

void TLocationDlg::EditClick() {
    ActionEditExecute();
}

void TLocationDlg::BuildClick() {
    ActionBuildExecute();
}

void TLocationDlg::HelpClick() {
    ActionHelpExecute();
}

void TLocationDlg::TestClick() {
    ActionTestExecute();
}

void TLocationDlg::PostClick() {
    ActionPostExecute();
}

void TLocationDlg::UndoClick() {
    Guarded([&] { FSoundPlayer->PlayAlias("QSMouseClick"); });
    ActionUndoExecute();
}

TSourceActionContext TLocationDlg::SourceActionContext() {
    TSourceActionContext context;
    context.ProgramFolder = FProgramFolder;
    context.Launcher = FLauncher;
    if (!FServices.EditorSearchRoot.empty())
        context.EditorSearchRoot = FServices.EditorSearchRoot;
    context.Environment = FServices.Environment;
    context.ShowStatus = [this](const std::string& text) {
        StatusLabel->setText(Utf8ToQString(text));
    };
    context.ShowBrowseDlg = FServices.ShowBrowseDlg
                                ? FServices.ShowBrowseDlg
                                : [this](TBrowseDlg& dlg) { return ShowOpenFileDialog(dlg); };
    context.ReportError = [this](const std::string& text) { ReportError(text); };
    // The only list the source actions show is of editor paths.
    context.SelectFromList = [this](const std::string& prompt, const TStrings& items,
                                    std::string& selected) {
        return SelectFromList(prompt, items, selected, true);
    };
    return context;
}

bool TLocationDlg::SelectFromList(const std::string& prompt, const TStrings& items,
                                  std::string& selected, bool pathItems) {
    USelectDlg1.SetPrompt(prompt);
    USelectDlg1.SetItems(items);
    USelectDlg1.SetPathItems(pathItems);
    // The dialog remembers its last choice and preselects it, unless told another.
    if (!selected.empty())
        USelectDlg1.SetSelectedItem(selected);
    if (!USelectDlg1.Execute(this))
        return false;
    selected = USelectDlg1.SelectedItem();
    return true;
}

void TLocationDlg::SetBusy(bool busy) {
    // A disabled button hands the focus on (to the link, the last in the Tab order): the button
    // pressed takes it back once the work has ended, so that the next Space presses it again.
    if (busy)
        FFocusWhileBusy = focusWidget();
    for (TRolloverImage* button : FButtons)
        button->setEnabled(!busy);
    if (!busy && FFocusWhileBusy && FFocusWhileBusy->isEnabled())
        FFocusWhileBusy->setFocus(Qt::OtherFocusReason);
    else if (!busy && !FFocusWhileBusy && URLLabel1->hasFocus())
        URLLabel1->clearFocus();
    for (QAction* action : FActions)
        action->setEnabled(!busy);
    FStopWork->setEnabled(busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TLocationDlg::RunInBackground(const QString& status, const std::string& closeQuestion,
                                   TBackgroundTask::TWork work,
                                   TBackgroundTask::TFinished finished) {
    FCloseQuestion = closeQuestion;
    SetBusy(true);
    StatusLabel->setText(status);
    FTask->Start(
        std::move(work),
        [this](const TBackgroundTask::TProgress& progress) {
            if (!progress.Text.empty())
                StatusLabel->setText(Utf8ToQString(progress.Text));
            ShowProgressBar(progress.Position, progress.Maximum);
        },
        [this, finished = std::move(finished)](std::exception_ptr failure, bool stopped) {
            SetBusy(false);
            ShowProgressBar(0, -1);
            FCloseQuestion.clear();
            FCloseQuestionLate.clear();
            Guarded([&] { finished(failure, stopped); });
            if (std::exchange(FCloseWhenDone, false))
                QTimer::singleShot(0, this, &QWidget::close);
        });
}

TCloseChoice TLocationDlg::AskCloseWhileBusy(const std::string& text) {
    if (FServices.AskCloseWhileBusy)
        return FServices.AskCloseWhileBusy(text);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Norvanta"), Utf8ToQString(text),
                    QMessageBox::NoButton, this);
    QPushButton* finish =
        box.addButton(QStringLiteral("&Finish, then close"), QMessageBox::AcceptRole);
    QPushButton* stop =
        box.addButton(QStringLiteral("&Stop and close"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(finish);
    KeepCaptionReadable(box);
    box.exec();
    if (box.clickedButton() == finish)
        return TCloseChoice::FinishThenClose;
    if (box.clickedButton() == stop)
        return TCloseChoice::StopAndClose;
    return TCloseChoice::KeepOpen;
}

bool TLocationDlg::ShowOpenFileDialog(TBrowseDlg& dlg) {
    // The dialog's text says what is wrong and what to do; a title bar would cut it. The folder
    // and file are paths, handed over in Qt's own file-name decoding and taken back as the
    // system's bytes. Only programs are offered: a data file would be opened, not started.
    QFileDialog dialog(this, QStringLiteral("Choose a Text Editor"),
                       QFile::decodeName(dlg.InitialDir().c_str()));
    dialog.setObjectName(QStringLiteral("EditorDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setProxyModel(new TProgramsOnly(&dialog));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        QString text = Utf8ToQString(dlg.Title());
        text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
        auto* message = new QLabel(text, &dialog);
        message->setObjectName(QStringLiteral("Message"));
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (!dlg.FileName().empty())
        dialog.selectFile(QFile::decodeName(dlg.FileName().c_str()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    dlg.SetFileName(QStringToPath(dialog.selectedFiles().constFirst()));
    return true;
}

void TLocationDlg::ActionIndexExecute() {
    Guarded([&] { norvanta::ActionIndex(SourceActionContext()); });
}

void TLocationDlg::ActionEditExecute() {
    Guarded([&] {
        const TSourceActionContext context = SourceActionContext();
        if (!EditorMissing(FEditorPath)) {
            FEditorPath = norvanta::ActionEdit(context, FEditorPath, {});
            return;
        }
        // An editor that failed to start says so on the status line, which shows it again once
        // the search has run, while the user is asked for a choice.
        if (EditInOtherEditor(context))
            return;
        // A cold /usr takes seconds: the search runs aside, and the action goes on when it ends.
        const auto search = FServices.FindEditorFiles
                                ? FServices.FindEditorFiles
                                : decltype(FServices.FindEditorFiles)(norvanta::FindEditorFiles);
        const TPath root = context.EditorSearchRoot;
        const std::string name = FileNameOf(FEditorPath);
        auto hits = std::make_shared<std::optional<TStrings>>();
        const QString status = StatusLabel->text();
        // The folder and name are paths: shown as they are, not through the program's code page.
        RunInBackground(
            Utf8ToQString("Searching " + root + " for " + name + ", Esc to stop..."), {},
            [search, root, name, hits](TBackgroundTask::TControl& control) {
                *hits = search(root, name, control.StopRequested());
            },
            [this, hits, status](std::exception_ptr failure, bool stopped) {
                StatusLabel->setText(status);
                if (failure)
                    std::rethrow_exception(failure);
                // A stopped search ends the action: nothing starts, the old path stays.
                if (stopped || !*hits)
                    return;
                FEditorPath = norvanta::ActionEdit(SourceActionContext(), FEditorPath, **hits);
            });
    });
}

void TLocationDlg::ActionBuildExecute() {
    Guarded([&] {
        if (!FRegionIndex)
            FRegionIndex = std::make_unique<TIniFile>(FProgramFolder + "Regions.idx");
        // The sections of the index as this Build finds it, whoever changed it since the window
        // opened (an import, norvanta-db, an editor opened by Index): the build installs this
        // index, so it builds every region the index names, and counts them.
        FRegionSections = ReadRegionSections(*FRegionIndex);
        TBuildSettings settings{FProgramFolder, FSharedDataFolder, FRegionSections};
        settings.SectionsOfIndex = true;
        // The region index is the window's; no other action runs while the build has it.
        TCustomIniFile* regionIndex = FRegionIndex.get();
        auto status = std::make_shared<std::string>();
        RunInBackground(
            QStringLiteral("Converting..."),
            "A build is running. Finish it and close the window then, or stop it? A stopped "
            "build leaves the installed database as it was.",
            [settings, regionIndex, status](TBackgroundTask::TControl& control) {
                // Another program's build of these folders is waited for here, off the window's
                // thread, with its message on the status line.
                TBuildSettings locked = settings;
                locked.Waiting = [&control](const std::string& message) {
                    control.Progress(message);
                };
                TBuildProgress progress;
                progress.Converted = [&control](long long records) {
                    control.Progress("Converting... " + std::to_string(records) + " records");
                };
                progress.Installing = [&control] { control.Progress("Installing..."); };
                progress.Stop = &control.StopRequested();
                progress.BeforeInstall = [&control] { control.WaitWhileHeld(); };
                *status = BuildDatabase(locked, *regionIndex, progress);
                // Installed as built; what the check finds wrong is only told, after the usual
                // text.
                control.Progress("Checking the places...");
                *status += LookWrongStatus(PlacesThatLookWrong(settings.ProgramFolder));
            },
            [this, status](std::exception_ptr failure, bool) {
                if (!failure) {
                    SetStatusText(*status);
                    return;
                }
                try {
                    std::rethrow_exception(failure);
                } catch (const EInstallError& e) {
                    // Built but not installed: the status line must not claim a clean build.
                    SetStatusText(e.Status());
                    throw;
                } catch (const EBuildStopped&) {
                    // Asked for: no error to report.
                    SetStatusText("Build stopped, nothing installed...");
                } catch (...) {
                    SetStatusText("Build failed, nothing installed...");
                    throw;
                }
            });
        FCloseQuestionLate = "The build has installed the databases and is checking the "
                             "places. Close the window when it has finished?";
    });
}

void TLocationDlg::ActionHelpExecute() {
    Guarded([&] { norvanta::ActionHelp(SourceActionContext()); });
}

void TLocationDlg::ActionTestExecute() {
    Guarded([&] {
        if (!FSelectLocationForm) {
            FSelectLocationForm = new TSelectLocationForm(this);
            FSelectLocationForm->SetErrorReport(
                [this](const std::string& text) { ReportError(text); });
        }
        // The map marks what the status line counts after a build: the source's doubted places.
        FSelectLocationForm->SetPlaceWarningSource(
            [folder = FProgramFolder] { return PlaceWarnings(folder); });
        FSelectLocationForm->SetProgramFolder(FProgramFolder);
        FSelectLocationForm->SetLocationText(StatusText());
        if (FSelectLocationForm->exec() == QDialog::Accepted)
            SetStatusText(FSelectLocationForm->LocationText());
    });
}

void TLocationDlg::ShowProgressBar(int position, int maximum) {
    if (maximum < 0) {
        ProgressBar1->hide();
        return;
    }
    // A range of 0 to 0 would make Qt's bar a busy indicator; an empty bar is meant.
    ProgressBar1->setRange(0, std::max(maximum, 1));
    ProgressBar1->setValue(position);
    ProgressBar1->show();
}

void TLocationDlg::ActionPostExecute() {
    Guarded([&] {
        const TPostSettings settings{FProgramFolder, FOwnerName, FOrganisationName,
                                     FUserMailAddress, MakerInfo().email};
        auto revisions = std::make_shared<int>(0);
        // The revisions file is made aside (a large source takes a while); the mail component
        // and its events stay on the window's thread.
        RunInBackground(
            QStringLiteral("Building database revisions file..."), {},
            [folder = FProgramFolder, revisions](TBackgroundTask::TControl& control) {
                auto maximum = std::make_shared<int>(0);
                TRevisionsProgress progress;
                progress.Show = [&control, maximum](int value) {
                    *maximum = value;
                    control.Bar(0, value);
                };
                progress.Step = [&control, maximum](int position) {
                    control.Bar(position, *maximum);
                };
                progress.Hide = [&control] { control.Bar(0, -1); };
                *revisions = BuildRevisionsFile(folder, progress);
            },
            [this, settings, revisions](std::exception_ptr failure, bool) {
                if (failure)
                    std::rethrow_exception(failure);
                if (*revisions == 0) {
                    SetStatusText("You have not yet made any changes...");
                    return;
                }
                const TPostOutcome outcome =
                    SendRevisions(MapiControl1, settings, [this](const std::string& text) {
                        SetStatusText(text);
                        StatusLabel->repaint();
                    });
                if (outcome == TPostOutcome::NoMailSystem) {
                    const std::string text = NoMailSystemMessage(settings);
                    if (FServices.ShowMessage)
                        FServices.ShowMessage(text);
                    else
                        ShowMessageBox(this, QMessageBox::Information, QStringLiteral("Norvanta"),
                                       Utf8ToQString(text));
                }
            });
    });
}

void TLocationDlg::ActionUndoExecute() {
    Guarded([&] { SetStatusText(norvanta::ActionUndo(FProgramFolder)); });
}

namespace {

// The local files of a drag, as the system names them.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files.push_back(QStringToPath(url.toLocalFile()));
    return files;
}

// A folder of weather files counts as well, and a design-conditions table, known by its header.
bool IsTableOrFolder(const std::string& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(file, ec)))
        return true;
    if (file.size() <= 4 || !SameText(std::string_view(file).substr(file.size() - 4), ".csv"))
        return false;
    QFile table(QFile::decodeName(file.c_str()));
    return table.open(QIODevice::ReadOnly) && IsDesignTable(table.read(16384).toStdString());
}

bool AnyWeatherFile(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        if (IsTableOrFolder(file))
            return true;
        try {
            WeatherFileKind(file);
            return true;
        } catch (const Exception&) {
        }
    }
    return false;
}

// The first item of the region list for a drop that may hold several countries.
const char* const kByCountry = "by country (add missing regions)";

// A writer's wait for the folder's lock on the status line, the files it has read on the bar.
// It writes in one step at the end, which waits while the close question is open: a stop asked
// for before then writes nothing.
template <class TSettings> void ReportTo(TBackgroundTask::TControl& control, TSettings& settings) {
    settings.Waiting = [&control](const std::string& message) { control.Progress(message); };
    settings.Progress = [&control](size_t done, size_t total) {
        control.Bar(static_cast<int>(std::min<size_t>(done, INT_MAX)),
                    static_cast<int>(std::min<size_t>(total, INT_MAX)));
    };
    settings.BeforeCommit = [&control] {
        control.WaitWhileHeld();
        return !control.StopRequested();
    };
}

// Whether `fault`, a line of UnreadableWeatherFiles, is about `file`.
bool FaultOf(const std::string& fault, const std::string& file) {
    return fault.rfind(file + ": ", 0) == 0;
}

// What a drop may do with its files.
const char* const kDropPrompt = "What to do with the dropped files";
const char* const kAddPlaces = "Add the places they hold";
const char* const kUpdatePlaces = "Update the places they hold";

// The changes of an update as the dry run of `norvanta-db update` prints them, in UTF-8: the
// lines of added places are Windows-1252 source lines.
std::string UpdateChangesText(const std::string& changes) {
    std::string text;
    size_t begin = 0;
    while (begin < changes.size()) {
        size_t end = changes.find('\n', begin);
        if (end == std::string::npos)
            end = changes.size();
        const std::string line = changes.substr(begin, end - begin);
        text += line.rfind("+ ", 0) == 0 ? "+ " + AnsiToUtf8(line.substr(2)) : line;
        text += '\n';
        begin = end + 1;
    }
    return text;
}

} // namespace

void TLocationDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!Busy() && AnyWeatherFile(DroppedFiles(event->mimeData())))
        event->acceptProposedAction();
}

void TLocationDlg::dropEvent(QDropEvent* event) {
    const std::vector<std::string> files = DroppedFiles(event->mimeData());
    if (Busy() || !AnyWeatherFile(files))
        return;
    event->acceptProposedAction();
    // The file manager waits until the drop is over: finish it before the lists open.
    QTimer::singleShot(0, this, [this, files] { FormDragDrop(files); });
}

void TLocationDlg::FormDragDrop(const std::vector<std::string>& files) {
    std::string choice = kAddPlaces;
    if (!SelectFromList(kDropPrompt, {kAddPlaces, kUpdatePlaces}, choice) || choice.empty())
        return;
    if (choice == kUpdatePlaces) {
        UpdateFromDroppedFiles(files);
        return;
    }
    // Every file is read before anything is asked, so that no choice is made for files that
    // cannot be added.
    auto faults = std::make_shared<TStrings>();
    // The files without design conditions whose places their hours can make.
    auto forHours = std::make_shared<std::vector<std::string>>();
    RunInBackground(
        QStringLiteral("Reading the dropped files..."), {},
        [files, faults, forHours](TBackgroundTask::TControl&) {
            *faults = UnreadableWeatherFiles(files);
            std::vector<std::string> faulty;
            for (const std::string& file : files)
                if (std::any_of(faults->begin(), faults->end(),
                                [&](const std::string& fault) { return FaultOf(fault, file); }))
                    faulty.push_back(file);
            *forHours = FilesForHours(faulty);
        },
        [this, files, faults, forHours](std::exception_ptr failure, bool stopped) {
            SetStatusText("Ready...");
            if (failure)
                std::rethrow_exception(failure);
            if (stopped)
                return;
            const bool fromHours =
                !forHours->empty() &&
                Confirm(std::to_string(forHours->size()) +
                        " of the dropped files carry no design "
                        "conditions. Compute them from the files' hourly records? Such values lie "
                        "within about 1 K of the handbook's.");
            if (fromHours)
                std::erase_if(*faults, [&](const std::string& fault) {
                    return std::any_of(
                        forHours->begin(), forHours->end(),
                        [&](const std::string& file) { return FaultOf(fault, file); });
                });
            std::vector<std::string> good;
            for (const std::string& file : files)
                if (std::none_of(faults->begin(), faults->end(),
                                 [&](const std::string& fault) { return FaultOf(fault, file); }))
                    good.push_back(file);
            if (!faults->empty()) {
                std::string list;
                for (const std::string& fault : *faults)
                    list += "\n" + fault;
                if (good.empty()) {
                    SetStatusText("No places added...");
                    throw EWeatherImportError("None of the dropped files can be imported:" + list);
                }
                const std::string question =
                    std::to_string(faults->size()) + " of the " + std::to_string(files.size()) +
                    " dropped files cannot be imported:" + list + "\n\nAdd the places of the " +
                    (good.size() == 1 ? std::string("other file")
                                      : "other " + std::to_string(good.size()) + " files") +
                    "?";
                if (!Confirm(question)) {
                    SetStatusText("No places added...");
                    return;
                }
            }
            ImportDroppedFiles(good, fromHours);
        });
}

void TLocationDlg::ImportDroppedFiles(const std::vector<std::string>& files, bool fromHours) {
    TStrings regions = ImportRegionNames(FProgramFolder);
    // A table, a folder or several files may hold places of several countries: they may go each
    // under its own country, with the regions and sub-regions that are missing added.
    const bool manyCountries = files.size() > 1 || IsTableOrFolder(files.front());
    if (manyCountries)
        regions.insert(regions.begin(), kByCountry);
    if (regions.empty())
        throw EWeatherImportError("Regions.idx names no region to file the places under");
    TImportSettings settings;
    settings.ProgramFolder = FProgramFolder;
    settings.FromHours = fromHours ? THoursUse::WhereLacking : THoursUse::Never;
    if (!SelectFromList("Region of the dropped places", regions, settings.Region) ||
        settings.Region.empty())
        return;
    if (manyCountries && settings.Region == kByCountry) {
        settings.Region.clear();
        settings.AddRegions = true;
    } else {
        const TStrings subRegions = ImportSubRegionNames(FProgramFolder, settings.Region);
        if (subRegions.empty())
            throw EWeatherImportError("Regions.idx names no sub-region of " +
                                      AnsiToUtf8(settings.Region));
        if (!SelectFromList("Sub-region in " + settings.Region, subRegions, settings.SubRegion) ||
            settings.SubRegion.empty())
            return;
    }
    auto result = std::make_shared<TImportResult>();
    RunInBackground(
        QStringLiteral("Importing..."),
        "Places are being added to Norvanta.csv. Finish and close the window then, or stop? "
        "A stopped import adds nothing.",
        [settings, files, result](TBackgroundTask::TControl& control) {
            TImportSettings reported = settings;
            ReportTo(control, reported);
            if (control.StopRequested())
                throw EImportStopped();
            *result = ImportWeatherFiles(reported, files);
        },
        [this, result](std::exception_ptr failure, bool) {
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const EImportStopped&) {
                    // Asked for: no error to report.
                    SetStatusText("Import stopped, nothing added...");
                    return;
                } catch (...) {
                    SetStatusText("No places added...");
                    throw;
                }
            }
            ShowImportResult(*result);
        });
}

void TLocationDlg::UpdateFromDroppedFiles(const std::vector<std::string>& files) {
    TUpdateSettings settings;
    settings.ProgramFolder = FProgramFolder;
    settings.Sources = files;
    // First what would change, shown before anything is written.
    auto dryRun = std::make_shared<TUpdateResult>();
    const auto run = [settings](TBackgroundTask::TControl& control, TUpdateResult& result,
                                bool apply) {
        TUpdateSettings reported = settings;
        reported.Apply = apply;
        ReportTo(control, reported);
        if (!control.StopRequested())
            result = UpdatePlaces(reported);
    };
    RunInBackground(
        QStringLiteral("Reading the dropped files..."), {},
        [run, dryRun](TBackgroundTask::TControl& control) { run(control, *dryRun, false); },
        [this, run, dryRun](std::exception_ptr failure, bool stopped) {
            if (failure) {
                SetStatusText("No places updated...");
                std::rethrow_exception(failure);
            }
            if (stopped) {
                SetStatusText("No places updated...");
                return;
            }
            for (const std::string& note : dryRun->Notes)
                std::fprintf(stderr, "%s\n", note.c_str());
            for (const std::string& lacking : dryRun->Lacking)
                std::fprintf(stderr, "%s\n", lacking.c_str());
            if (dryRun->Updated == 0 && dryRun->Added == 0) {
                SetStatusText("Nothing to update: " + Utf8ToAnsi(UpdateSummary(*dryRun)) + "...");
                return;
            }
            if (!Confirm(UpdateSummary(*dryRun) + ". Make these changes?",
                         UpdateChangesText(dryRun->Changes))) {
                SetStatusText("No places updated...");
                return;
            }
            auto applied = std::make_shared<TUpdateResult>();
            RunInBackground(
                QStringLiteral("Updating..."),
                "Places of Norvanta.csv are being updated. Finish and close the window then, or "
                "stop? A stopped update changes nothing.",
                [run, applied](TBackgroundTask::TControl& control) {
                    run(control, *applied, true);
                },
                [this, applied](std::exception_ptr failure, bool stopped) {
                    if (failure) {
                        try {
                            std::rethrow_exception(failure);
                        } catch (const EUpdateStopped&) {
                            // Asked for: no error to report.
                            SetStatusText("Update stopped, nothing changed...");
                            return;
                        } catch (...) {
                            SetStatusText("No places updated...");
                            throw;
                        }
                    }
                    if (stopped && !applied->Written) {
                        SetStatusText("Update stopped, nothing changed...");
                        return;
                    }
                    SetStatusText(Utf8ToAnsi(UpdateSummary(*applied)) + "...");
                });
        });
}

void TLocationDlg::ShowImportResult(const TImportResult& result) {
    // The notes (names written differently, places already there, stations left out) go to
    // standard error; the status line shows the one note, or how many there are.
    for (const std::string& note : result.Notes)
        std::fprintf(stderr, "%s\n", note.c_str());
    const size_t added = result.Lines.size();
    std::string text = std::to_string(added) + (added == 1 ? " place added" : " places added");
    if (result.Duplicates > 0)
        text += ", " + std::to_string(result.Duplicates) + " already in the source";
    if (result.AddedRegions > 0)
        text += ", " + std::to_string(result.AddedRegions) + " regions and sub-regions added";
    if (result.Notes.size() == 1 && result.Duplicates == 0) {
        // The note is UTF-8 (it may quote a name in any script); drop its file name.
        const std::string& note = result.Notes.front();
        const size_t after = note.rfind(": ", note.find(" '"));
        StatusLabel->setText(
            AnsiToQString(text + ": ") +
            Utf8ToQString(after == std::string::npos ? note : note.substr(after + 2)));
        return;
    }
    if (result.Notes.size() > static_cast<size_t>(result.Duplicates))
        text += ", notes on standard error";
    SetStatusText(text + "...");
}

bool TLocationDlg::Confirm(const std::string& question, const std::string& details) {
    if (FServices.Confirm)
        return FServices.Confirm(details.empty() ? question : question + "\n\n" + details);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Norvanta"), Utf8ToQString(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    // A long list of changes scrolls in the box's details.
    if (!details.empty())
        box.setDetailedText(Utf8ToQString(details));
    box.setDefaultButton(QMessageBox::Yes);
    KeepCaptionReadable(box);
    return box.exec() == QMessageBox::Yes;
}

void TLocationDlg::MapiControl1MapiError(TMapiControl& sender, int32_t errCode) {
    FSoundPlayer->PlayAlias("Program Error");
    SetStatusText("Error sending email...");
    // The status line alone would leave the user with revisions and no way to send them.
    const char* reason =
        errCode == MAPI_E_UNKNOWN_RECIPIENT ? "the mail system knows no such recipient"
        : errCode == MAPI_E_ATTACHMENT_NOT_FOUND || errCode == MAPI_E_ATTACHMENT_OPEN_FAILURE
            ? "a revisions file could not be attached"
            : "the mail system refused the message";
    // The mail program's own words say what to mend (a missing configuration, a refused
    // address).
    const std::string said = sender.ErrorText().empty() ? "" : sender.ErrorText() + "\n";
    ReportError("Error sending email: " + std::string(reason) + " (code " +
                std::to_string(errCode) + ").\n" + said +
                "Your revisions are in MyLocations.csv and "
                "MyRegions.idx in the program folder\n" +
                PathDisplayText(FProgramFolder) + "\nPlease send these two files to " +
                AnsiToUtf8(MakerInfo().email) + ".");
}

} // namespace norvanta
