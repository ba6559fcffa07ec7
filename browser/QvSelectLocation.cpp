#include "browser/QvSelectLocation.h"

#include "browser/DesignDayExportButton.h"
#include "browser/MapWindow.h"

#include "actions/PlaceOrigins.h"
#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/NumberText.h"
#include "browser/ListCollation.h"
#include "browser/PlaceFinder.h"
#include "browser/QtFormPlacement.h"
#include "controls/ElidedLabel.h"
#include "data/LocationFile.h"
#include "data/SourceLine.h"
#include "suite/ProgramKey.h"
#include "suite/RegionIndex.h"
#include "suite/StdFolders.h"
#include "widgets/ErrorReport.h"
#include "widgets/QtMessageBox.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMetaObject>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtConcurrent>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <type_traits>

namespace norvanta {

namespace {

constexpr const char* FormSection = "SelectLocationForm";
constexpr int FileNotOpen = 103;

// The name with the text from its last "." replaced by `extension`, or with `extension` added.
std::string ChangeFileExt(const std::string& name, const std::string& extension) {
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// A database name from the installed index becomes a file name in the shared folder; a name
// that would reach another folder is no installed database.
bool IsFileName(const std::string& name) {
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
           name != "." && name != "..";
}

bool FileExists(const TPath& file) {
    std::error_code ec;
    const std::filesystem::path path(file);
    return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

// Keeps a counter up for the life of the object.
struct TCount {
    explicit TCount(int& count) : FCount(count) { ++FCount; }
    ~TCount() { --FCount; }
    TCount(const TCount&) = delete;
    TCount& operator=(const TCount&) = delete;
    int& FCount;
};

} // namespace

namespace {

// The dialog's controls: object name, parent (null: the dialog), place in the parent, caption.
// The fonts are the dialog's own. The tool bar's buttons sit side by side below the bar's
// 2-pixel top edge, placed by hand: the tool bar's own layout would add the style's margins and
// squeeze them to its height.
struct TControlRow {
    const char* Name;
    const char* Parent;
    QRect Place;
    const char* Text;
};

constexpr int kFormWidth = 383;
constexpr int kFormHeight = 303;

const TControlRow kControls[] = {
    {"ToolBar1", nullptr, {0, 0, kFormWidth, 21}, nullptr},
    {"ToolButton1", "ToolBar1", {0, 2, 52, 19}, "&Accept"},
    {"ToolButton2", "ToolBar1", {52, 2, 52, 19}, "&Cancel"},
    {"FindButton", "ToolBar1", {kFormWidth - 40, 2, 40, 19}, "Find"},
    {"Panel2", nullptr, {0, 21, 185, 263}, nullptr},
    {"Panel1", "Panel2", {0, 0, 185, 68}, nullptr},
    {"ComboBox1", "Panel1", {3, 7, 181, 21}, nullptr},
    {"ComboBox2", "Panel1", {2, 39, 181, 21}, nullptr},
    {"ListBox1", "Panel2", {0, 68, 185, 195}, nullptr},
    {"StringGrid1", nullptr, {185, 21, 198, 263}, nullptr},
    {"StatusBar1", nullptr, {0, 284, kFormWidth, 19}, nullptr},
};

} // namespace

template <class T> T* TSelectLocationForm::MakeControl(const char* name) {
    const auto row =
        std::find_if(std::begin(kControls), std::end(kControls),
                     [name](const TControlRow& r) { return std::strcmp(r.Name, name) == 0; });
    Q_ASSERT(row != std::end(kControls));
    QWidget* parent = row->Parent ? findChild<QWidget*>(QString::fromLatin1(row->Parent))
                                  : static_cast<QWidget*>(this);
    T* control = new T(parent);
    control->setObjectName(QString::fromLatin1(row->Name));
    control->setGeometry(row->Place);
    if constexpr (std::is_base_of_v<QAbstractButton, T>)
        control->setText(QString::fromLatin1(row->Text));
    return control;
}

TSelectLocationForm::TSelectLocationForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("SelectLocationForm"));
    setWindowTitle(QStringLiteral("Select Location"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(kFormWidth, kFormHeight);
    move(302, 214);

    CreateControls();
    SetUpPlaceList();
    SetUpGrid();
    SetUpStatusBar();
    ConnectHandlers();
    FormCreate();
    AttachPlaceMap(this);
    new TDesignDayExportButton(this);
}

void TSelectLocationForm::CreateControls() {
    ToolBar1 = MakeControl<QToolBar>("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolButton1 = MakeControl<QToolButton>("ToolButton1");
    ToolButton2 = MakeControl<QToolButton>("ToolButton2");
    FindButton = MakeControl<QToolButton>("FindButton");
    for (QToolButton* button : {ToolButton1, ToolButton2, FindButton}) {
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setFocusPolicy(Qt::NoFocus);
    }
    FindButton->setToolTip(
        QStringLiteral("Find a place by name or by latitude and longitude (Ctrl+F)"));
    Panel2 = MakeControl<QWidget>("Panel2");
    Panel1 = MakeControl<QWidget>("Panel1");
    ComboBox1 = MakeControl<QComboBox>("ComboBox1");
    ComboBox2 = MakeControl<QComboBox>("ComboBox2");
    ListBox1 = MakeControl<QListView>("ListBox1");
    StringGrid1 = MakeControl<QTableWidget>("StringGrid1");
    StatusBar1 = MakeControl<QStatusBar>("StatusBar1");
    Finder = new TPlaceFinder(this);
    // What a screen reader says for each control: what the control holds.
    ComboBox1->setAccessibleName(QStringLiteral("Database"));
    ComboBox2->setAccessibleName(QStringLiteral("Sub-region"));
    ListBox1->setAccessibleName(QStringLiteral("Places"));
    StringGrid1->setAccessibleName(QStringLiteral("Design data of the place"));
    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, ListBox1);
}

void TSelectLocationForm::SetUpPlaceList() {
    PlaceList = new TPlaceListModel(this);
    PlaceList->setObjectName(QStringLiteral("PlaceList"));
    // Uniform rows let the view lay out a million places without measuring each one.
    ListBox1->setUniformItemSizes(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListBox1->setModel(PlaceList);
    ListBox1->viewport()->installEventFilter(this);
}

void TSelectLocationForm::SetUpGrid() {
    StringGrid1->setRowCount(10);
    StringGrid1->setColumnCount(3);
    // The headers are hidden; a screen reader still reads their texts.
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("Quantity"), QStringLiteral("Value"), QStringLiteral("Note")});
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setDefaultSectionSize(90);
    StringGrid1->verticalHeader()->setMinimumSectionSize(1);
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);
    StringGrid1->setShowGrid(false);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setFocusPolicy(Qt::NoFocus);
    // The user selects nothing here; the current cell, in the hidden third column, must not
    // show a highlight in the grid's last few pixels.
    StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    QPalette gridPalette = StringGrid1->palette();
    const QColor background(240, 202, 166);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        gridPalette.setColor(group, QPalette::Base, background);
        // The background is fixed, so is the text on it: dark, also in a dark theme and in a
        // disabled grid.
        gridPalette.setColor(group, QPalette::Text, Qt::black);
    }
    StringGrid1->setPalette(gridPalette);
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 3; ++col)
            StringGrid1->setItem(row, col, new QTableWidgetItem);
    StringGrid1->setEnabled(false);
    // The origin of the place, one line under the figures, dark on the grid's colour as they are.
    FOriginLine = new TElidedLabel(StringGrid1);
    FOriginLine->setObjectName(QStringLiteral("OriginLine"));
    FOriginLine->setAccessibleName(QStringLiteral("Origin of the place"));
    FOriginLine->setGeometry(4, 10 * 18 + 6, StringGrid1->width() - 8, 18);
    QPalette linePalette = FOriginLine->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        linePalette.setColor(group, QPalette::WindowText, Qt::black);
    FOriginLine->setPalette(linePalette);
    FOriginLine->hide();
}

void TSelectLocationForm::SetUpStatusBar() {
    StatusBar1->setSizeGripEnabled(false);
    const int panelWidths[2] = {110, 200};
    for (int i = 0; i < 2; ++i) {
        FPanel[i] = new TElidedLabel(StatusBar1);
        FPanel[i]->setAccessibleDescription(i == 0 ? QStringLiteral("Record")
                                                   : QStringLiteral("Place and area"));
        FPanel[i]->setFixedWidth(panelWidths[i]);
        StatusBar1->addWidget(FPanel[i]);
    }
}

void TSelectLocationForm::ConnectHandlers() {
    connect(FindButton, &QToolButton::clicked, Finder, &TPlaceFinder::Open);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, Finder,
            &TPlaceFinder::Open);
    connect(ToolButton1, &QToolButton::clicked, this,
            [this] { Guarded([this] { ToolButton1Click(); }); });
    connect(ToolButton2, &QToolButton::clicked, this,
            [this] { Guarded([this] { ToolButton2Click(); }); });
    // activated() comes from the user only; the dialog's own choices go through setCurrentIndex.
    connect(ComboBox1, &QComboBox::activated, this,
            [this] { Guarded([this] { ComboBox1Click(); }); });
    connect(ComboBox2, &QComboBox::activated, this,
            [this] { Guarded([this] { ComboBox2Click(); }); });
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (FInternalSelection == 0)
            Guarded([this] { ListBox1Click(); });
    });
}

TSelectLocationForm::~TSelectLocationForm() = default;

void TSelectLocationForm::ShowRecordAt(int32_t index) {
    Guarded([&] {
        TLocationRecord record;
        LocationFile().Read(index, record);
        ListRecordsOf(record);
        SelectPlaceRow(PlaceList->RowOf(index));
        FCurrentRecord = record;
        FRecordPosition = int64_t{index} + 1;
        ShowRecord();
    });
}

void TSelectLocationForm::ListRecordsOf(const TLocationRecord& record) {
    const std::string database = ComboBox1Text();
    const bool byRegion = AnsiSameText(database, AllRegionsSection);
    const int32_t number = byRegion ? record.RegionNumber : record.SubRegionNumber;
    TCustomIniFile& index = RegionIndex();
    const auto lists = [&](const std::string& entry) {
        const int32_t filter = index.ReadInteger(database, entry, 0);
        return filter == 0 || filter == number;
    };
    // The list shown may already hold the place (every place, or its own sub-region).
    if (ComboBox2->currentIndex() >= 0 && lists(ComboBox2Text()))
        return;
    std::string every;
    for (const std::string& entry : ReadRegionEntries(index, database)) {
        const int32_t filter = index.ReadInteger(database, entry, 0);
        if (filter == number) {
            every = entry;
            break;
        }
        if (filter == 0 && every.empty())
            every = entry;
    }
    if (every.empty())
        return;
    SelectComboBoxText(ComboBox2, every, ComboBox2->currentIndex());
    FSelectedRegion = ComboBox2Text();
    FillPlaces();
}

void TSelectLocationForm::SetLocationText(const std::string& text) {
    FLocationText = text;
    FSelectedPlace = NthField(1, ',', text);
    FSelectedRegion = NthField(2, ',', text);
}

TPath TSelectLocationForm::SharedDataFolder() const {
    return FSharedDataFolder.empty() ? StdFolders().SharedDataFolder
                                     : AddBackslash(FSharedDataFolder);
}

TPath TSelectLocationForm::ProgramFolder() const {
    return FProgramFolder.empty() ? StdFolders().ProgramFolder : AddBackslash(FProgramFolder);
}

TCustomIniFile& TSelectLocationForm::RegionIndex() {
    if (!FRegionIndex)
        FRegionIndex = TMemIniFile::FromBytes({}, {});
    return *FRegionIndex;
}

TLocationFile& TSelectLocationForm::LocationFile() {
    if (!FLocationFile)
        throw EInOutError(FileNotOpen);
    return *FLocationFile;
}

void TSelectLocationForm::CloseLocationFile() {
    if (!FLocationFile)
        return;
    try {
        FLocationFile->Close();
    } catch (const Exception&) {
        // Closing a file that was only read cannot lose anything.
    }
    FLocationFile.reset();
}

void TSelectLocationForm::FocusPlaceList() {
    ListBox1->setFocus();
}

void TSelectLocationForm::FormCreate() {
    FProgramKey = GetProgramKey({});
    TQtFormPlacement placement(*this);
    RestoreFormPlacement(placement, false, false, TQtScreen(), FProgramKey);
    // The rule above keeps a corner on the screen; the whole dialog should be, also scaled up.
    KeepOnScreen(*this);
    {
        TRegistryIniFile store(FProgramKey);
        // A remembered choice that is no text (edited by hand) is no choice: the dialog opens on
        // its defaults.
        auto read = [&store](const char* name) {
            try {
                return store.ReadString(FormSection, name, {});
            } catch (const ERegistryException&) {
                return std::string();
            }
        };
        FSelectedDatabase = read("Database");
        FSelectedRegion = read("Region");
        FSelectedPlace = read("Place");
    }
    // The third column lies beyond the visible width, so its focus highlight never shows; the
    // grid must not scroll to it.
    StringGrid1->setAutoScroll(false);
    StringGrid1->setColumnWidth(0, 100);
    StringGrid1->setColumnWidth(1, StringGrid1->width() - 104);
    StringGrid1->setCurrentCell(0, 2);
    StringGrid1->horizontalScrollBar()->setValue(0);
}

void TSelectLocationForm::FormActivate() {
    FRegionIndex.reset();
    const TPath folder = SharedDataFolder();
    FRegionIndex = std::make_unique<TMemIniFile>(folder + "Regions.idx");
    FillComboBox(ComboBox1, ReadRegionSections(*FRegionIndex));
    RegionNames = ReadRegionEntries(*FRegionIndex, AllRegionsSection);
    if (!FSelectedDatabase.empty())
        SelectComboBoxText(ComboBox1, FSelectedDatabase, -1);
    else
        ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    FSelectedDatabase = ComboBox1Text();
    ReadOrigins();
    OpenDatabase();
    ShowSelectedPlace();
}

void TSelectLocationForm::ReadOrigins() {
    FOrigins.reset();
    using TResult = std::shared_ptr<const TPlaceOrigins>;
    auto* watcher = new QFutureWatcher<TResult>(this);
    FOriginReading = watcher;
    connect(watcher, &QFutureWatcher<TResult>::finished, this, [this, watcher] {
        // Of two readings (a second showing before the first was read), the latest counts.
        if (watcher == FOriginReading) {
            FOrigins = watcher->result();
            FOriginReading = nullptr;
            ShowOrigin();
        }
        watcher->deleteLater();
    });
    const TPath folder = ProgramFolder();
    watcher->setFuture(QtConcurrent::run(
        [folder] { return std::make_shared<const TPlaceOrigins>(TPlaceOrigins::Load(folder)); }));
}

void TSelectLocationForm::ShowOrigin() {
    if (!FOrigins || !FOrigins->HasOriginFile() || FRecordPosition == 0) {
        FOriginLine->hide();
        return;
    }
    const TLocationRecord& r = FCurrentRecord;
    FOriginLine->setText(
        Utf8ToQString(FOrigins->Summary(r.RegionNumber, r.SubRegionNumber, r.PlaceName)));
    FOriginLine->show();
}

void TSelectLocationForm::OpenDatabase() {
    const std::string database = ComboBox1Text();
    const bool isFileName = IsFileName(database);
    if (isFileName)
        DatabaseFileName = SharedDataFolder() + AnsiToPathName(ChangeFileExt(database, ".wdb"));
    if (!isFileName || !FileExists(DatabaseFileName)) {
        // The file open so far stays open, so the lists and the grid still match what is read.
        ShowNotInstalled(database);
        return;
    }
    CloseLocationFile();
    FLocationFile = TLocationFile::OpenReadOnly(DatabaseFileName);

    FillComboBox(ComboBox2, ReadRegionEntries(RegionIndex(), database));
    if (FSelectedRegion.empty())
        ComboBox2->setCurrentIndex(ComboBox2->count() > 0 ? 0 : -1);
    else
        SelectComboBoxText(ComboBox2, FSelectedRegion, 0);
    FSelectedRegion = ComboBox2Text();
    FillPlaces();
}

void TSelectLocationForm::ShowNotInstalled(const std::string& database) {
    std::string text = "The " + database +
                       " Database has not been installed...\r\n"
                       "Please install the Quorvane Norvanta Database.\r\n"
                       "Press Build in Norvanta to build and install the databases.";
    if (FInfoBox)
        FInfoBox(text);
    else
        ShowInfoBox(AnsiToQString(text));
}

void TSelectLocationForm::SelectFoundPlace(const std::string& region, const std::string& subRegion,
                                           const std::string& place, float latitude,
                                           float longitude) {
    SelectComboBoxText(ComboBox1, region, -1);
    const bool ownDatabase =
        !region.empty() && IsFileName(region) &&
        FileExists(SharedDataFolder() + AnsiToPathName(ChangeFileExt(region, ".wdb"))) &&
        AnsiSameText(ComboBox1Text(), region);
    if (!ownDatabase)
        SelectComboBoxText(ComboBox1, AllRegionsSection, -1);
    FSelectedRegion = ownDatabase ? subRegion : region;
    FSelectedPlace = place;
    OpenDatabase();
    // Of two places of that name in the list, the one found, known by where it lies.
    const QModelIndexList selected = ListBox1->selectionModel()->selectedRows();
    if (selected.isEmpty() || !FLocationFile ||
        (FCurrentRecord.Latitude == latitude && FCurrentRecord.Longitude == longitude))
        return;
    TLocationRecord record;
    for (int row = selected.first().row();
         row < PlaceList->Count() && AnsiSameText(PlaceList->Name(row), place); ++row) {
        const TLocRec* rec = PlaceList->Rec(row);
        if (!rec)
            break;
        FLocationFile->Read(rec->RecordIndex, record);
        if (record.Latitude == latitude && record.Longitude == longitude) {
            SelectPlaceRow(row);
            ShowSelectedPlace();
            return;
        }
    }
}

void TSelectLocationForm::FillPlaces() {
    const std::string database = ComboBox1Text();
    const int32_t filter = RegionIndex().ReadInteger(database, ComboBox2Text(), 0);
    TLocationFile& file = LocationFile();
    file.Seek(0);

    TCount internal(FInternalSelection);
    const bool byRegion = AnsiSameText(database, AllRegionsSection);
    PlaceList->BeginFill();
    try {
        TLocationRecord record;
        int32_t index = 0;
        while (file.ReadNext(record)) {
            int32_t number = byRegion ? record.RegionNumber : record.SubRegionNumber;
            if (filter == 0 || number == filter)
                PlaceList->Add(record.PlaceName, index);
            ++index;
        }
    } catch (...) {
        PlaceList->EndFill(ListCollator());
        throw;
    }
    PlaceList->EndFill(ListCollator());

    int row = PlaceList->Find(FSelectedPlace);
    if (row < 0 && PlaceList->Count() > 0)
        row = 0;
    SelectPlaceRow(row);
    ShowSelectedPlace();
}

void TSelectLocationForm::ShowSelectedPlace() {
    const QModelIndexList selected = ListBox1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // Records released at the last closing belong to no open file any more.
    const TLocRec* rec = PlaceList->Rec(selected.first().row());
    if (!rec)
        return;
    TLocationFile& file = LocationFile();
    file.Seek(0);
    file.Read(rec->RecordIndex, FCurrentRecord);
    FRecordPosition = int64_t{rec->RecordIndex} + 1;
    ShowRecord();
}

void TSelectLocationForm::ShowRecord() {
    const TLocationRecord& r = FCurrentRecord;
    const std::string rows[10][2] = {
        {"Latitude", FormatHemisphere(r.Latitude, "N", "S", "%0.2f")},
        {"Longitude", FormatHemisphere(r.Longitude, "E", "W", "%0.2f")},
        {"TimeZone", FormatHemisphere(r.TimeZone, "E", "W", "%0.0f")},
        {"Altitude", FormatFixed("%0.0f m", {r.Altitude})},
        {"Cooling", FormatFixed("%0.1f/%0.1f \260C", {r.CoolingDryBulb, r.CoolingWetBulb})},
        {"Heating", FormatFixed("%0.1f \260C", {r.HeatingTemperature})},
        {"Wind Speed", FormatFixed("%0.1f m/s", {r.WindSpeed})},
        {"Max DryBulb", FormatFixed("%0.1f \260C", {r.MaxDryBulb})},
        {"Min DryBulb", FormatFixed("%0.1f \260C", {r.MinDryBulb})},
        {"DB Range", FormatFixed("%0.1f \260C", {r.DryBulbRange})},
    };
    for (int row = 0; row < 10; ++row) {
        StringGrid1->item(row, 0)->setText(AnsiToQString(rows[row][0]));
        StringGrid1->item(row, 1)->setText(AnsiToQString(rows[row][1]));
    }

    std::string area = RegionName(r.RegionNumber);
    if (r.SubRegionNumber != 0)
        area = SubRegionName(area, r.SubRegionNumber);
    FSelectedRegion = area;
    FLocationText = r.PlaceName + ", " + area;
    FPanel[0]->setText(QStringLiteral("Record %1 of %2")
                           .arg(FRecordPosition)
                           .arg(static_cast<qlonglong>(LocationFile().Count())));
    FPanel[1]->setText(AnsiToQString(FLocationText));
    ShowOrigin();
}

std::string TSelectLocationForm::RegionName(int32_t regionNumber) {
    const std::string database = ComboBox1Text();
    if (database != AllRegionsSection)
        return database;
    if (regionNumber == FRegionCacheNumber)
        return FRegionCacheName;
    TCustomIniFile& index = RegionIndex();
    for (const std::string& name : RegionNames) {
        if (index.ReadInteger(AllRegionsSection, name, 0) == regionNumber) {
            FRegionCacheNumber = regionNumber;
            FRegionCacheName = name;
            return name;
        }
    }
    return {};
}

std::string TSelectLocationForm::SubRegionName(const std::string& regionName,
                                               int32_t subRegionNumber) {
    const std::string subRegion = ComboBox2Text();
    if (subRegion != AllRegionsSection)
        return subRegion;
    if (regionName == FSubRegionCacheRegion && subRegionNumber == FSubRegionCacheNumber)
        return FSubRegionCacheName;
    TCustomIniFile& index = RegionIndex();
    SubRegionNames = ReadRegionEntries(index, regionName);
    for (const std::string& name : SubRegionNames) {
        if (index.ReadInteger(regionName, name, 0) == subRegionNumber) {
            FSubRegionCacheRegion = regionName;
            FSubRegionCacheNumber = subRegionNumber;
            FSubRegionCacheName = name;
            return name;
        }
    }
    return {};
}

void TSelectLocationForm::FormClose() {
    FSelectedDatabase = ComboBox1Text();
    FSelectedRegion = ComboBox2Text();
    FSelectedPlace = SelectedPlaceText();

    // The file and the index are released also when the registry refuses the writes.
    struct TRelease {
        TSelectLocationForm& Form;
        ~TRelease() {
            Form.CloseLocationFile();
            Form.FRegionIndex.reset();
            Form.PlaceList->ReleaseRecords();
            Form.RegionNames.clear();
            Form.SubRegionNames.clear();
        }
    } release{*this};

    const std::string& key = FProgramKey;
    SaveFormPlacement(TQtFormPlacement(*this), key);
    TRegistryIniFile store(key);
    store.WriteString(FormSection, "Database", FSelectedDatabase);
    store.WriteString(FormSection, "Region", FSelectedRegion);
    store.WriteString(FormSection, "Place", FSelectedPlace);
}

void TSelectLocationForm::ToolButton1Click() {
    accept();
}

void TSelectLocationForm::ToolButton2Click() {
    reject();
}

void TSelectLocationForm::ListBox1Click() {
    ShowSelectedPlace();
}

void TSelectLocationForm::ListBox1DblClick() {
    accept();
}

void TSelectLocationForm::ComboBox1Click() {
    OpenDatabase();
}

void TSelectLocationForm::ComboBox2Click() {
    FillPlaces();
}

std::string TSelectLocationForm::ComboBox1Text() const {
    return ComboBox1->currentData().toByteArray().toStdString();
}

std::string TSelectLocationForm::ComboBox2Text() const {
    return ComboBox2->currentData().toByteArray().toStdString();
}

std::string TSelectLocationForm::SelectedPlaceText() const {
    const QModelIndexList selected = ListBox1->selectionModel()->selectedRows();
    return selected.isEmpty() ? std::string() : PlaceList->Name(selected.first().row());
}

QString TSelectLocationForm::StatusPanelText(int panel) const {
    return FPanel[panel]->text();
}

void TSelectLocationForm::SelectPlaceRow(int row) {
    TCount internal(FInternalSelection);
    if (row < 0 || row >= PlaceList->Count()) {
        ListBox1->selectionModel()->clear();
        return;
    }
    QModelIndex index = PlaceList->index(row);
    ListBox1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    ListBox1->scrollTo(index);
}

void TSelectLocationForm::done(int result) {
    if (isVisible())
        Guarded([this] { FormClose(); });
    QDialog::done(result);
}

void TSelectLocationForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window that comes back from the minimised state is no new showing.
    if (!event->spontaneous()) {
        Guarded([this] { FormActivate(); });
        Finder->Prepare();
    }
    if (!FPendingInfoBoxes.isEmpty() && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool TSelectLocationForm::eventFilter(QObject* watched, QEvent* event) {
    // The first exposure of the dialog's window: it is drawn now, and the boxes may follow.
    if (watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &TSelectLocationForm::ShowPendingInfoBoxes,
                                  Qt::QueuedConnection);
    }
    // Queued, so that the list first handles the click itself and selects the item under it.
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick)
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { ListBox1DblClick(); }); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void TSelectLocationForm::ShowInfoBox(const QString& text) {
    // While the dialog is being shown, its window is not on the screen yet: a box now would
    // stand alone over the main window. It comes once the dialog has been drawn.
    QWindow* window = windowHandle();
    if (window && window->isExposed()) {
        ShowMessageBox(this, QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), text);
        return;
    }
    FPendingInfoBoxes.append(text);
}

void TSelectLocationForm::ShowPendingInfoBoxes() {
    while (!FPendingInfoBoxes.isEmpty() && isVisible())
        ShowMessageBox(this, QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle),
                       FPendingInfoBoxes.takeFirst());
    FPendingInfoBoxes.clear();
}

void TSelectLocationForm::Guarded(const std::function<void()>& step) {
    Guard([this](const std::string& text) { ReportText(text); }, step);
}

void TSelectLocationForm::ReportError(const std::string& message) {
    ReportText(ErrorReportText(message));
}

void TSelectLocationForm::ReportText(const std::string& text) {
    if (FErrorReport)
        FErrorReport(text);
    else
        ShowMessageBox(this, QMessageBox::Critical, QString::fromLatin1(ApplicationTitle),
                       Utf8ToQString(text));
}

void TSelectLocationForm::FillComboBox(QComboBox* box, const TStrings& names) {
    std::vector<std::pair<QString, const std::string*>> items;
    items.reserve(names.size());
    for (const std::string& name : names)
        items.emplace_back(AnsiToQString(name), &name);
    const QCollator collator = ListCollator();
    std::stable_sort(items.begin(), items.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.first, b.first) < 0;
    });
    box->clear();
    for (const auto& [text, name] : items)
        box->addItem(text, QByteArray::fromStdString(*name));
    box->setCurrentIndex(-1);
}

void TSelectLocationForm::SelectComboBoxText(QComboBox* box, const std::string& text,
                                             int otherwise) {
    int index = otherwise;
    for (int i = 0; i < box->count(); ++i) {
        if (AnsiSameText(box->itemData(i).toByteArray().toStdString(), text)) {
            index = i;
            break;
        }
    }
    box->setCurrentIndex(index < box->count() ? index : -1);
}

} // namespace norvanta
