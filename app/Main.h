// TLocationDlg, the program's main window: a heading, seven picture buttons with their Alt
// shortcuts, a ruled notebook that explains the button under the mouse, a progress bar and the
// status line. The window reads its state at creation, holds it for the actions and writes the
// editor path back to Norvanta.ini when it closes. The actions' work lives in functions that need
// no window (DatabaseBuild.h, Revisions.h, SourceActions.h); the handlers call them and show the
// outcome. No handler lets an exception out: each shows it in the standard error report.
#pragma once

#include "actions/SourceActions.h"
#include "actions/WeatherImport.h"
#include "app/BackgroundTask.h"
#include "mail/MapiControl.h"
#include "platform/FileRun.h"
#include "suite/QvIniFiles.h"
#include "widgets/ErrorReport.h"
#include "widgets/QvUSelect.h"

#include <QPointer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QProgressBar;

namespace norvanta {

class ILauncher;
class IMapiSender;
class ISoundPlayer;
class TRingNotebook;
class TRolloverImage;
class TRuledLabel;
class TSelectLocationForm;
class TURLLabel;

// What the user wants when the window is closed while a build or an import runs.
enum class TCloseChoice { KeepOpen, FinishThenClose, StopAndClose };

// What the window takes from outside. Every member has a real default, so the program passes
// nothing; tests inject temporary folders and recorders. Injected objects must outlive the window.
struct TLocationDlgServices {
    // The program folder, a path ending in "/"; empty: the executable's folder
    // (StdFolders().ProgramFolder).
    TPath ProgramFolder;
    // The shared data folder the build installs into; empty: StdFolders().SharedDataFolder.
    TPath SharedDataFolder;
    // Null: the desktop's event sounds, the system launcher and the system's mail hand-off, from
    // the desktop module (DesktopServices.h).
    ISoundPlayer* SoundPlayer = nullptr;
    ILauncher* Launcher = nullptr;
    IMapiSender* MailSender = nullptr;
    // The open-file dialog of the Edit action; empty: a Qt file dialog over the window.
    TBrowseDlg::TShowFunction ShowBrowseDlg;
    // The standard error report; empty: a critical message box over the window.
    TErrorReporter ReportError;
    // A message that is no error (Post without a mail system); empty: an information message box
    // over the window.
    std::function<void(const std::string& text)> ShowMessage;
    // Where the Edit action looks for a missing editor; empty: /usr.
    TPath EditorSearchRoot;
    // Where the Edit action reads $VISUAL, $EDITOR and PATH; empty: the process's environment.
    TEnvironmentLookup Environment;
    // The search itself, run off the window's thread (FindEditorFiles when empty).
    std::function<std::optional<TStrings>(const TPath& root, const std::string& name,
                                          const std::atomic<bool>& cancel)>
        FindEditorFiles;
    // Asks what to do when the window is closed during a build or an import (`text` says what
    // runs); empty: a question box over the window.
    std::function<TCloseChoice(const std::string& text)> AskCloseWhileBusy;
    // Asks a yes-or-no question (UTF-8), true for yes; empty: a question box over the window.
    std::function<bool(const std::string& question)> Confirm;
};

class TLocationDlg : public QWidget {
    Q_OBJECT

public:
    // The editor path before Norvanta.ini is read, and the value a missing file or key gives.
    // gedit: the plain-text editor a GNOME desktop ships, so a first start finds one without a
    // search.
    static constexpr const char* DefaultEditorPath = "/usr/bin/gedit";

    // Builds the controls and runs FormCreate. A step of the creation that fails is reported and
    // the later steps still run, so the window always comes up usable.
    explicit TLocationDlg(TLocationDlgServices services = {}, QWidget* parent = nullptr);
    ~TLocationDlg() override;

    // The Select Location dialog the Test action shows (the program creates it after the window,
    // as a child of it); without one, the Test action creates it at its first run.
    void SetSelectLocationForm(TSelectLocationForm* form) { FSelectLocationForm = form; }
    TSelectLocationForm* SelectLocationForm() const { return FSelectLocationForm; }

    // Window state: the folders and the editor are paths (the system's bytes), the names program
    // text (Windows-1252).
    const TPath& ProgramFolder() const { return FProgramFolder; }
    const TPath& SharedDataFolder() const { return FSharedDataFolder; }
    const TPath& EditorPath() const { return FEditorPath; }
    void SetEditorPath(TPath path) { FEditorPath = std::move(path); }
    const std::string& OwnerName() const { return FOwnerName; }
    const std::string& OrganisationName() const { return FOrganisationName; }
    const std::string& UserMailAddress() const { return FUserMailAddress; }
    // The sections of Regions.idx as read at creation and again at each Build.
    const TStrings& RegionSections() const { return FRegionSections; }

    // The status line's text as program text.
    std::string StatusText() const;
    void SetStatusText(const std::string& text);

    // True while work of an action runs off the window's thread (Build, the Edit action's search
    // for its editor, an import, Post's revisions). Meanwhile the window paints and answers,
    // shows the wait cursor and the work's progress on the status line, and takes no other
    // action; Escape stops the work, and closing the window stops a search or asks about a build
    // or an import.
    bool Busy() const { return FTask->Running(); }

    // The handlers, bound to the controls and actions of the same names. None raises.
    void FormCreate();
    void FormClose();
    void FormDestroy();
    void EnterButton(QObject* sender);
    void IndexClick();
    void EditClick();
    void BuildClick();
    void HelpClick();
    void TestClick();
    void PostClick();
    void UndoClick();
    void ActionIndexExecute();
    void ActionEditExecute();
    void ActionBuildExecute();
    void ActionHelpExecute();
    void ActionTestExecute();
    void ActionPostExecute();
    void ActionUndoExecute();
    void MapiControl1MapiError(TMapiControl& sender, int32_t errCode);
    // Weather files dropped on the window (paths as the system names them): asks whether to add
    // the places they hold or to update the places of the source from them (see
    // UpdateFromDroppedFiles). To add, reads every file first and, when some cannot be imported,
    // lists them and asks whether to add the others; then asks for the region and the sub-region in
    // the selection list, imports the files and says on the status line how many places were added.
    // Nothing happens when a question or either choice is cancelled.
    void FormDragDrop(const std::vector<std::string>& files);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateControls();
    // The button column and its Alt shortcuts, from the table of buttons in Main.cpp.
    void CreateButtonColumn();
    // The status text's colour and the logo's plate for a light or a dark theme.
    void FollowDarkTheme();
    void Guarded(const std::function<void()>& body);
    void ReportError(const std::string& text);
    bool ShowOpenFileDialog(TBrowseDlg& dlg);
    // Shows the selection list; `pathItems`: the items are paths (system bytes), not program text.
    bool SelectFromList(const std::string& prompt, const TStrings& items, std::string& selected,
                        bool pathItems = false);
    TSourceActionContext SourceActionContext();
    // Runs `work` off the window's thread with `status` on the status line until its progress
    // replaces it, the window busy meanwhile (see Busy), then `finished` under the error guard.
    // `closeQuestion`: what closing the window asks meanwhile; empty: closing stops the work.
    void RunInBackground(const QString& status, const std::string& closeQuestion,
                         TBackgroundTask::TWork work, TBackgroundTask::TFinished finished);
    void SetBusy(bool busy);
    // Shows the progress bar at `position` of `maximum`; a negative maximum hides it.
    void ShowProgressBar(int position, int maximum);
    // `details` (UTF-8), when given, shows under the question in a box of its own that scrolls.
    bool Confirm(const std::string& question, const std::string& details = {});
    // The second half of a drop, once its files are known to be readable: the region and
    // sub-region from the selection list, then the import off the window's thread.
    void ImportDroppedFiles(const std::vector<std::string>& files, bool fromHours = false);
    // The other choice of a drop: UpdatePlaces from the files, its changes shown first (the lines
    // of `norvanta-db update`'s dry run) and written only on a yes, off the window's thread.
    void UpdateFromDroppedFiles(const std::vector<std::string>& files);
    TCloseChoice AskCloseWhileBusy(const std::string& text);
    // The status line after an import: the places added, those already in the source, the
    // regions added, and the one note or that there are notes; the notes go to standard error.
    void ShowImportResult(const TImportResult& result);

    // The controls, each also named by its objectName, by which tests find them.
    QLabel* Image1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Image2;
    TURLLabel* URLLabel1;
    QFrame* Bevel1;
    // The button column top to bottom ("Index" to "Undo"), and the action of each button
    // ("ActionIndex" to "ActionUndo") in the same order.
    std::vector<TRolloverImage*> FButtons;
    std::vector<QAction*> FActions;
    TRingNotebook* RingNotebook1;
    TRuledLabel* Label4;
    QProgressBar* ProgressBar1;
    QLabel* StatusLabel = nullptr;

    // The non-visual components.
    TMapiControl MapiControl1;
    TUSelectDlg USelectDlg1;

    TLocationDlgServices FServices;
    ISoundPlayer* FSoundPlayer;
    ILauncher* FLauncher;

    TPath FProgramFolder;
    TPath FSharedDataFolder;
    TPath FEditorPath = DefaultEditorPath;
    std::string FOwnerName;
    std::string FOrganisationName;
    std::string FUserMailAddress;
    TStrings FRegionSections;
    std::unique_ptr<TIniFile> FRegionIndex;

    TSelectLocationForm* FSelectLocationForm = nullptr;
    std::unique_ptr<TBackgroundTask> FTask; // the action's work off the window's thread
    QAction* FStopWork = nullptr;           // Escape, enabled while the work runs
    std::string FCloseQuestion;             // see RunInBackground
    std::string FCloseQuestionLate;         // asked instead once the work is past its hold
    bool FCloseWhenDone = false;            // the window closes when the work has ended
    bool FFollowingTheme = false;           // FollowDarkTheme runs (it changes palettes)
    QPointer<QWidget> FFocusWhileBusy;      // the focus when the work began, given back after
};

} // namespace norvanta
