// The Select Location dialog: browse the installed location database (database, sub-region,
// place) and hand back one line "place, area". Created once, hidden; shown modally any number of
// times. Texts are Windows-1252 program text; they become Unicode only on screen.
//
// Use:
//   TSelectLocationForm form(mainWindow);     // FormCreate: placement and remembered selection
//   form.SetLocationText(statusText);          // preselects place and area
//   if (form.exec() == QDialog::Accepted)      // FormActivate on showing, FormClose on closing
//       statusText = form.LocationText();
//
// Every handler catches what it raises and shows it in the standard error report (by default a
// critical message box with the caption "Norvanta"); nothing leaves a slot.
//
// The dialog keeps, from one showing to the next for as long as it lives (the window keeps one
// for the whole run): the program settings key, the open location database file, the in-memory
// region index and the two one-entry name caches (never cleared). Its controls are its own;
// callers get typed choices, tests find the controls by their object names.
#pragma once

#include "browser/PlaceListModel.h"
#include "data/LocationFile.h"
#include "data/LocationRecord.h"
#include "data/PlaceWarning.h"
#include "suite/QvIniFiles.h"

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListView;
class QStatusBar;
class QTableWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace norvanta {

class TPlaceFinder;
class TPlaceOrigins;

// The application title, caption of the dialog's message boxes.
inline constexpr const char* ApplicationTitle = "Norvanta";

class TSelectLocationForm : public QDialog {
    Q_OBJECT

public:
    // Builds the controls and runs FormCreate. Raises what the registry store raises when the
    // program settings key cannot be opened (ERegistryException).
    explicit TSelectLocationForm(QWidget* parent = nullptr);
    ~TSelectLocationForm() override;

    // Sets LocationText to `text`, SelectedPlace to its first comma-separated field and
    // SelectedRegion to its second (NthField). Call before showing.
    void SetLocationText(const std::string& text);
    // The place-and-area text: set by SetLocationText and by every record shown; the result after
    // an accepted exec().
    const std::string& LocationText() const { return FLocationText; }

    // Hooks for tests. The shared data folder (a path, with or without a trailing "/"): empty
    // means StdFolders().SharedDataFolder, read at each use.
    void SetSharedDataFolder(TPath folder) { FSharedDataFolder = std::move(folder); }
    TPath SharedDataFolder() const;
    // The program folder whose Norvanta.csv and origin file beside it tell where the places came
    // from: empty means StdFolders().ProgramFolder. The origins are read once per showing, off
    // the window's thread; the line under the figures shows them for the place shown.
    void SetProgramFolder(TPath folder) { FProgramFolder = std::move(folder); }
    TPath ProgramFolder() const;
    // Receives a text to show. The error report gets ErrorReportText(message), UTF-8 as messages
    // are, and defaults to a critical message box; the info box gets the "not installed" text
    // (Windows-1252, it names a database) and defaults to a plain message box with one OK button.
    // Both boxes carry ApplicationTitle.
    using TShowText = std::function<void(const std::string& text)>;
    void SetErrorReport(TShowText report) { FErrorReport = std::move(report); }
    void SetInfoBox(TShowText box) { FInfoBox = std::move(box); }

    // The choice the dialog opens on and hands back: the database (a region, or "+All"), the
    // sub-region (or region) and the place, as remembered from the last closing. Set before
    // showing to open on another choice.
    const std::string& SelectedDatabase() const { return FSelectedDatabase; }
    void SetSelectedDatabase(std::string database) { FSelectedDatabase = std::move(database); }
    const std::string& SelectedRegion() const { return FSelectedRegion; }
    void SetSelectedRegion(std::string region) { FSelectedRegion = std::move(region); }
    const std::string& SelectedPlace() const { return FSelectedPlace; }
    // The full path of the database file chosen last, and the record shown.
    const TPath& DatabaseFile() const { return DatabaseFileName; }
    const TLocationRecord& CurrentRecord() const { return FCurrentRecord; }

    // The handlers. Each raises what its steps raise (EInOutError for the database file,
    // EFOpenError for an unreadable region index, ERegistryException for the registry); the
    // signal connections, showEvent and done() catch and report.
    void FormCreate();
    void FormActivate();
    void FormClose();
    void ToolButton1Click();
    void ToolButton2Click();
    void ListBox1Click();
    void ListBox1DblClick();
    void ComboBox1Click();
    void ComboBox2Click();

    void OpenDatabase();
    void FillPlaces();
    void ShowSelectedPlace();
    void ShowRecord();
    // The origin line under the figures for CurrentRecord: hidden while the origins are read
    // and for a program folder without an origin file.
    void ShowOrigin();
    // True from a showing until the origins it reads have been read and shown.
    bool ReadingOrigins() const { return FOriginReading != nullptr; }
    std::string RegionName(int32_t regionNumber);
    std::string SubRegionName(const std::string& regionName, int32_t subRegionNumber);

    // The texts of ComboBox1 and ComboBox2 (Windows-1252; empty when nothing is selected), the
    // text of the selected place (empty when none) and the text of a status bar panel (0 or 1).
    std::string ComboBox1Text() const;
    std::string ComboBox2Text() const;
    std::string SelectedPlaceText() const;
    QString StatusPanelText(int panel) const;

    // Selects a row of the place list as the dialog itself does: no ListBox1Click. -1: none.
    void SelectPlaceRow(int row);

    // Picks a place the find line found as the user would by hand: the region's own database
    // when it is installed (else every region's, with the region as the sub-region), then the
    // sub-region, then the place of that name at `latitude`, `longitude` (the first of that
    // name when none lies there). Raises what OpenDatabase raises.
    void SelectFoundPlace(const std::string& region, const std::string& subRegion,
                          const std::string& place, float latitude, float longitude);
    // The message that `database` is not installed, as the dialog shows it.
    void ShowNotInstalled(const std::string& database);
    // Shows `message` (UTF-8) in the error report.
    void ReportFindError(const std::string& message) { ReportError(message); }
    // For the map window: the index of CurrentRecord in its file (-1: none shown yet); shows the
    // record at `index` of the open file as picking it by hand would: the sub-region list on an
    // entry that lists it (the one shown when it does, else the record's own, else the entry of
    // every place), the place selected in the list; shows a message in the error report.
    int CurrentRecordIndex() const { return static_cast<int>(FRecordPosition) - 1; }
    void ShowRecordAt(int32_t index);
    void ShowError(const std::string& message) { ReportError(message); }
    // Where the map finds the places the check doubts (the window's source); empty: the map
    // checks its places by the neighbour rules itself.
    using TWarningSource = std::function<std::vector<TPlaceWarning>()>;
    void SetPlaceWarningSource(TWarningSource source) { FPlaceWarnings = std::move(source); }
    const TWarningSource& PlaceWarningSource() const { return FPlaceWarnings; }
    // Where a button beside Accept and Cancel goes, and the database box whose choice opens
    // another database (the map window follows it).
    QToolBar* ButtonBar() const { return ToolBar1; }
    QComboBox* DatabaseBox() const { return ComboBox1; }
    // Gives the place list the keyboard focus.
    void FocusPlaceList();

    // Runs FormClose (reporting what it raises), then closes with `result`.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's steps: the controls where the layout table puts them, then each
    // control's own settings, then the handlers.
    template <class T> T* MakeControl(const char* name);
    void CreateControls();
    void SetUpPlaceList();
    void SetUpGrid();
    void SetUpStatusBar();
    void ConnectHandlers();
    // Selects in ComboBox2 an entry whose list holds `record` and fills the place list, unless
    // the entry shown holds it already.
    void ListRecordsOf(const TLocationRecord& record);

    // Controls, named as their objectName.
    QToolBar* ToolBar1;
    QToolButton* ToolButton1;
    QToolButton* ToolButton2;
    QWidget* Panel2;
    QWidget* Panel1;
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QListView* ListBox1; // over PlaceList
    QTableWidget* StringGrid1;
    QStatusBar* StatusBar1;
    TPlaceListModel* PlaceList;
    // The find line over the lists (Ctrl+F) and the small button that opens it.
    TPlaceFinder* Finder;
    QToolButton* FindButton;

    // Fields.
    TPath DatabaseFileName; // full path of the database file chosen last
    TStrings RegionNames;
    TStrings SubRegionNames;
    TLocationRecord FCurrentRecord;
    std::string FSelectedDatabase;
    std::string FSelectedRegion;
    std::string FSelectedPlace;

    // What outlives a showing: the settings key, the open database file, the region index and
    // the one-entry caches of the last region and sub-region name found.
    std::string FProgramKey;
    std::optional<TLocationFile> FLocationFile;
    std::unique_ptr<TCustomIniFile> FRegionIndex;
    int32_t FRegionCacheNumber = -1;
    std::string FRegionCacheName;
    std::string FSubRegionCacheRegion;
    int32_t FSubRegionCacheNumber = -1;
    std::string FSubRegionCacheName;

    // The region index as it stands; an empty one when none was loaded (a failed load included),
    // so a handler after a failed showing finds no names instead of nothing at all.
    TCustomIniFile& RegionIndex();
    // The open database file; raises EInOutError 103 when none is open.
    TLocationFile& LocationFile();
    void CloseLocationFile();
    // Runs `step`, showing anything it raises in the error report.
    void Guarded(const std::function<void()>& step);
    // The "not installed" box, shown at once when the dialog is on the screen, else kept until
    // it is.
    void ShowInfoBox(const QString& text);
    void ShowPendingInfoBoxes();
    void FillComboBox(QComboBox* box, const TStrings& names);
    void SelectComboBoxText(QComboBox* box, const std::string& text, int otherwise);
    void ReportError(const std::string& message);
    void ReportText(const std::string& text); // the finished report text

    std::string FLocationText;
    TPath FSharedDataFolder;
    TPath FProgramFolder;
    QLabel* FOriginLine = nullptr;
    std::shared_ptr<const TPlaceOrigins> FOrigins; // null until read
    QObject* FOriginReading = nullptr;             // the watcher of the latest reading
    void ReadOrigins();
    TShowText FErrorReport;
    TShowText FInfoBox;
    TWarningSource FPlaceWarnings;
    QLabel* FPanel[2];
    QStringList FPendingInfoBoxes;
    int FInternalSelection = 0;  // > 0 while the dialog selects a place itself
    int64_t FRecordPosition = 0; // one-based position of CurrentRecord in its file
};

} // namespace norvanta
