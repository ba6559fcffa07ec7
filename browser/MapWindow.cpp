#include "browser/MapWindow.h"

#include "actions/PlaceOrigins.h"
#include "base/Errors.h"
#include "base/NumberText.h"
#include "browser/MapView.h"
#include "browser/QvSelectLocation.h"
#include "browser/WorldMap.h"
#include "controls/ElidedLabel.h"
#include "data/LocationFile.h"
#include "data/NeighbourCheck.h"
#include "data/SourceLine.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cstring>
#include <deque>
#include <map>
#include <unordered_map>

namespace norvanta {

namespace {

// The first warning of each record, by the check's neighbour rules (no source lines known).
TPlaceMapWindow::TMarks FirstWarnings(const std::vector<TLocationRecord>& records) {
    std::vector<TCheckedPlace> places(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        places[i] = {static_cast<int64_t>(i) + 1, records[i]};
    TPlaceMapWindow::TMarks marks{std::vector<std::string>(records.size()),
                                  std::vector<int64_t>(records.size())};
    CheckNeighbours(places, [&](int64_t line, std::string text) {
        std::string& first = marks.Text[static_cast<size_t>(line - 1)];
        if (first.empty())
            first = std::move(text);
    });
    return marks;
}

// A record as the key of its place: region, sub-region, name and position, exactly.
std::string PlaceKey(const TLocationRecord& r) {
    std::string key = r.PlaceName;
    const auto append = [&key](const auto value) {
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        key.append(bytes, sizeof bytes);
    };
    append(r.Latitude);
    append(r.Longitude);
    append(r.RegionNumber);
    append(r.SubRegionNumber);
    return key;
}

// The source's doubted places laid on the records: the k-th record of a place takes the k-th
// warning of that place, both in source order, as a database holds its records.
TPlaceMapWindow::TMarks MatchWarnings(const std::vector<TLocationRecord>& records,
                                      const std::vector<TPlaceWarning>& warnings) {
    std::unordered_map<std::string, std::deque<const TPlaceWarning*>> byPlace;
    for (const TPlaceWarning& w : warnings)
        byPlace[PlaceKey(w.Record)].push_back(&w);
    TPlaceMapWindow::TMarks marks{std::vector<std::string>(records.size()),
                                  std::vector<int64_t>(records.size())};
    for (size_t i = 0; i < records.size() && !byPlace.empty(); ++i) {
        const auto it = byPlace.find(PlaceKey(records[i]));
        if (it == byPlace.end())
            continue;
        marks.Text[i] = it->second.front()->Text;
        marks.Line[i] = it->second.front()->Line;
        it->second.pop_front();
        if (it->second.empty())
            byPlace.erase(it);
    }
    return marks;
}

// The colours of the editions, oldest first; none is the usual blue, the check's red or the green
// of the dialog's place. More editions than colours take them again from the first.
const QRgb kEditionColours[] = {qRgb(230, 140, 0),  qRgb(140, 60, 170), qRgb(0, 150, 150),
                                qRgb(150, 100, 40), qRgb(200, 0, 140),  qRgb(110, 130, 0),
                                qRgb(90, 90, 90)};

QString LegendEntry(QRgb colour, const QString& text, const char* mark = "&#9632;") {
    return QStringLiteral("<span style='color:%1'>%2</span> %3 &nbsp; ")
        .arg(QColor(colour).name(), QString::fromLatin1(mark), text);
}

} // namespace

TPlaceMapWindow::TPlaceMapWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("PlaceMapWindow"));
    setWindowTitle(QStringLiteral("Map of the Places"));
    resize(PreferredWidth, PreferredHeight);
    FView = new TMapView(this);
    FView->setObjectName(QStringLiteral("MapView"));
    FView->setAccessibleName(QStringLiteral("Map of the places"));
    FView->SetBaseMap(&WorldMap());
    FStatus = new TElidedLabel(this);
    FStatus->setObjectName(QStringLiteral("MapStatus"));
    FStatus->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(2);
    // What the colours mean, under the map.
    FLegend = new QLabel(this);
    FLegend->setObjectName(QStringLiteral("MapLegend"));
    FLegend->setTextFormat(Qt::RichText);
    FLegend->setAccessibleName(QStringLiteral("Legend"));
    FByEdition = new QCheckBox(QStringLiteral("Colour by &edition"), this);
    FByEdition->setObjectName(QStringLiteral("ColourByEdition"));
    FByEdition->setToolTip(
        QStringLiteral("Give the places of each handbook edition their own colour, as their "
                       "origins name them"));
    ShowLegend();
    // The legend never widens the window: on a narrow screen its end is cut.
    FLegend->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The doubted places with their source lines and reasons, under the map; a click shows one.
    FFlaggedList = new QListWidget(this);
    FFlaggedList->setObjectName(QStringLiteral("FlaggedList"));
    FFlaggedList->setAccessibleName(QStringLiteral("Places that look wrong"));
    FFlaggedList->setUniformItemSizes(true);
    FFlaggedList->hide();
    FSplit = new QSplitter(Qt::Vertical, this);
    FSplit->addWidget(FView);
    FSplit->addWidget(FFlaggedList);
    FSplit->setChildrenCollapsible(false);
    layout->addWidget(FSplit, 1);
    auto* legendRow = new QHBoxLayout;
    legendRow->setContentsMargins(4, 0, 0, 0);
    legendRow->addWidget(FByEdition);
    legendRow->addWidget(FLegend, 1);
    layout->addLayout(legendRow);
    layout->addWidget(FStatus);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    connect(FView, &TMapView::PlaceHovered, this, &TPlaceMapWindow::ShowHovered);
    connect(FView, &TMapView::PlaceClicked, this, &TPlaceMapWindow::RecordClicked);
    connect(&FCheck, &QFutureWatcher<TMarks>::finished, this, &TPlaceMapWindow::ShowMarks);
    connect(&FEditionRead, &QFutureWatcher<std::vector<std::string>>::finished, this,
            &TPlaceMapWindow::ShowEditions);
    connect(FByEdition, &QCheckBox::toggled, this, &TPlaceMapWindow::ColourByEdition);
    // A click, or Return on the row the arrows reached; the list taking the focus shows nothing.
    const auto show = [this](QListWidgetItem* item) {
        const int row = FFlaggedList->row(item);
        // The last row may only say how many more there are.
        if (row < 0 || row >= MaxListedPlaces || static_cast<size_t>(row) >= FFlaggedRecords.size())
            return;
        const int index = FFlaggedRecords[static_cast<size_t>(row)];
        SetCurrent(index);
        FView->CentreOn(index);
        emit RecordClicked(index);
    };
    connect(FFlaggedList, &QListWidget::itemClicked, this, show);
    connect(FFlaggedList, &QListWidget::itemActivated, this, show);
}

void TPlaceMapWindow::ShowMarks() {
    FMarks = FCheck.result();
    std::vector<bool> flagged(FMarks.Text.size());
    FFlaggedRecords.clear();
    QStringList rows;
    for (size_t i = 0; i < FMarks.Text.size(); ++i) {
        if (FMarks.Text[i].empty())
            continue;
        flagged[i] = true;
        FFlaggedRecords.push_back(static_cast<int>(i));
        // A list of millions would hold the window up for seconds, and no one reads so far.
        if (rows.size() == MaxListedPlaces)
            continue;
        const QString where = FMarks.Line[i] > 0
                                  ? QStringLiteral("Norvanta.csv:%1").arg(FMarks.Line[i])
                                  : QStringLiteral("record %1").arg(i + 1);
        rows << where + QStringLiteral("  ") + AnsiToQString(FRecords[i].PlaceName) +
                    QStringLiteral(": ") + Utf8ToQString(FMarks.Text[i]);
    }
    FView->SetFlagged(std::move(flagged));
    {
        const QSignalBlocker quiet(FFlaggedList);
        FFlaggedList->clear();
        FFlaggedList->addItems(rows);
        // A reason longer than the list is wide can be read whole.
        for (int row = 0; row < FFlaggedList->count(); ++row)
            FFlaggedList->item(row)->setToolTip(rows[row]);
        if (FFlaggedRecords.size() > static_cast<size_t>(rows.size()))
            FFlaggedList->addItem(
                QStringLiteral("\u2026 and %1 more: norvanta-db check lists them all")
                    .arg(FFlaggedRecords.size() - static_cast<size_t>(rows.size())));
    }
    if (FFlaggedList->isHidden() && !rows.isEmpty()) {
        // A fifth of the height for the list, most of it for the map.
        const int height = FSplit->height();
        FFlaggedList->show();
        FSplit->setSizes({height - height / 5, height / 5});
    }
    FFlaggedList->setVisible(!rows.isEmpty());
    FStatus->setText(Summary());
}

TPlaceMapWindow::~TPlaceMapWindow() {
    FCheck.waitForFinished();
    FEditionRead.waitForFinished();
}

void TPlaceMapWindow::ColourByEdition(bool on) {
    if (FByEdition->isChecked() != on) {
        FByEdition->setChecked(on); // comes back here through toggled
        return;
    }
    if (!on) {
        FView->SetColours({});
        ShowLegend();
        return;
    }
    if (FEditionsRead) {
        ShowEditions();
        return;
    }
    if (FEditionRead.isRunning())
        return;
    // The records by reference, as for the check: they change only after the reading is done.
    const TEditionSource source = FEditionSource;
    FEditionRead.setFuture(QtConcurrent::run(
        [this, source] { return source ? source(FRecords) : std::vector<std::string>(); }));
}

void TPlaceMapWindow::WaitForEditions() {
    FEditionRead.waitForFinished();
    QCoreApplication::sendPostedEvents(&FEditionRead);
}

void TPlaceMapWindow::ShowEditions() {
    if (!FEditionsRead && FEditionRead.isFinished() && FEditionRead.future().resultCount() > 0) {
        FEditions = FEditionRead.result();
        FEditions.resize(FRecords.size());
        FEditionsRead = true;
    }
    if (!FEditionsRead || !FByEdition->isChecked())
        return;
    std::map<std::string, QRgb> colours;
    for (const std::string& edition : FEditions)
        if (!edition.empty())
            colours.emplace(edition, 0);
    FEditionColours.clear();
    for (auto& [edition, colour] : colours) {
        colour = kEditionColours[FEditionColours.size() % std::size(kEditionColours)];
        FEditionColours.emplace_back(edition, colour);
    }
    std::vector<QRgb> dots(FEditions.size());
    for (size_t i = 0; i < FEditions.size(); ++i)
        if (!FEditions[i].empty())
            dots[i] = colours[FEditions[i]];
    FView->SetColours(std::move(dots));
    ShowLegend();
}

void TPlaceMapWindow::ShowLegend() {
    QString text;
    if (FByEdition->isChecked() && FEditionsRead) {
        for (const auto& [edition, colour] : FEditionColours)
            text += LegendEntry(colour, Utf8ToQString(edition).toHtmlEscaped());
        text += LegendEntry(TMapView::DotColour, QStringLiteral("no known edition"));
    } else {
        text += LegendEntry(TMapView::DotColour, QStringLiteral("a place"));
    }
    text += LegendEntry(TMapView::FlaggedColour, QStringLiteral("red: a place the check doubts"));
    text += LegendEntry(TMapView::CurrentColour, QStringLiteral("the dialog's place"), "&#9675;");
    FLegend->setText(text);
}

void TPlaceMapWindow::SetRecords(std::vector<TLocationRecord> records, int current,
                                 TWarningSource warnings) {
    FCheck.waitForFinished();
    FEditionRead.waitForFinished();
    // The editions of the records before are not taken for these (an empty future drops them).
    FEditionRead.setFuture({});
    FRecords = std::move(records);
    FEditions.clear();
    FEditionsRead = false;
    FEditionColours.clear();
    FMarks = {};
    FFlaggedRecords.clear();
    FFlaggedList->clear();
    FFlaggedList->hide();
    std::vector<std::pair<double, double>> points;
    points.reserve(FRecords.size());
    for (const TLocationRecord& r : FRecords)
        points.emplace_back(r.Latitude, r.Longitude);
    FView->SetPlaces(std::move(points));
    FView->SetCurrent(current);
    FStatus->setText(Summary());
    ShowLegend();
    if (FByEdition->isChecked())
        ColourByEdition(true);
    // The records by reference, not a second copy of a million of them on the GUI thread: they
    // change only here, after the check has finished, and the window waits for it as it closes.
    if (warnings)
        FCheck.setFuture(
            QtConcurrent::run([this, warnings] { return MatchWarnings(FRecords, warnings()); }));
    else
        FCheck.setFuture(QtConcurrent::run(FirstWarnings, std::cref(FRecords)));
}

void TPlaceMapWindow::SetCurrent(int index) {
    FView->SetCurrent(index);
    FView->BringIntoView(index);
}

void TPlaceMapWindow::FitToScreen(QScreen* screen) {
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The window manager's frame, known once the window has been shown.
    const QMargins frame = isVisible() && frameGeometry() != geometry()
                               ? QMargins(geometry().left() - frameGeometry().left(),
                                          geometry().top() - frameGeometry().top(),
                                          frameGeometry().right() - geometry().right(),
                                          frameGeometry().bottom() - geometry().bottom())
                               : EstimatedFrame;
    const QSize room = available.size().shrunkBy(frame);
    resize(std::min(PreferredWidth, room.width()), std::min(PreferredHeight, room.height()));
    const QRect outer = QRect(QPoint(), size()).marginsAdded(frame);
    move(available.center() - outer.center() + QPoint(frame.left(), frame.top()));
    KeepOnScreen(*this);
}

QString TPlaceMapWindow::StatusText() const {
    return FStatus->text();
}

void TPlaceMapWindow::WaitForCheck() {
    FCheck.waitForFinished();
    QCoreApplication::sendPostedEvents(&FCheck);
}

QString TPlaceMapWindow::Summary() const {
    const auto flagged = FFlaggedRecords.size();
    QString text = QStringLiteral("%1 places").arg(FRecords.size());
    if (flagged > 0)
        text += QStringLiteral(", %1 in red look wrong").arg(flagged);
    return text;
}

void TPlaceMapWindow::ShowHovered(int index) {
    if (index < 0 || static_cast<size_t>(index) >= FRecords.size()) {
        FStatus->setText(Summary());
        return;
    }
    const TLocationRecord& r = FRecords[static_cast<size_t>(index)];
    std::string text = r.PlaceName + ": " + FormatHemisphere(r.Latitude, "N", "S", "%0.2f") + " " +
                       FormatHemisphere(r.Longitude, "E", "W", "%0.2f") + ", " +
                       FormatFixed("%0.0f m; cooling %0.1f/%0.1f \260C, heating %0.1f \260C, "
                                   "wind %0.1f m/s",
                                   {r.Altitude, r.CoolingDryBulb, r.CoolingWetBulb,
                                    r.HeatingTemperature, r.WindSpeed});
    QString shown = AnsiToQString(text);
    if (static_cast<size_t>(index) < FMarks.Text.size() && !FMarks.Text[index].empty())
        shown += QStringLiteral(" - ") + Utf8ToQString(FMarks.Text[index]);
    FStatus->setText(shown);
}

void AttachPlaceMap(TSelectLocationForm* form) {
    // A third button beside Accept and Cancel, as wide as they are.
    auto* button = new QToolButton(form->ButtonBar());
    button->setObjectName(QStringLiteral("MapButton"));
    button->setText(QStringLiteral("Map"));
    button->setToolTip(QStringLiteral("Show every place on a map (Ctrl+M)"));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setGeometry(104, 2, 52, 19);
    button->setFocusPolicy(Qt::NoFocus);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_M), form);
    auto* map = new TPlaceMapWindow(form);
    auto open = [form, map] {
        try {
            TLocationFile file = TLocationFile::Open(form->DatabaseFile());
            map->SetEditionSource(
                [folder = form->ProgramFolder()](const std::vector<TLocationRecord>& records) {
                    return PlaceEditions(folder, records);
                });
            map->SetRecords(file.ReadAll(), form->CurrentRecordIndex(), form->PlaceWarningSource());
        } catch (const Exception& e) {
            form->ShowError(e.Message());
            return;
        }
        // Each opening fits the screen the dialog is on, and shows every place.
        if (!map->isVisible())
            map->FitToScreen(form->screen());
        map->show();
        map->raise();
        map->View()->ShowExtent();
    };
    QObject::connect(button, &QToolButton::clicked, form, open);
    QObject::connect(form, &QDialog::finished, map, &QWidget::hide);
    // Another database: the map shows its places, once the dialog has opened it.
    QObject::connect(form->DatabaseBox(), &QComboBox::activated, map, [map, open] {
        if (map->isVisible())
            open();
    });
    QObject::connect(shortcut, &QShortcut::activated, form, open);
    QObject::connect(map, &TPlaceMapWindow::RecordClicked, form, [form, map](int index) {
        form->ShowRecordAt(index);
        map->SetCurrent(index);
    });
}

} // namespace norvanta
