#include "browser/MapWindow.h"

#include "browser/MapView.h"
#include "browser/QvSelectLocation.h"
#include "browser/WorldMap.h"
#include "controls/ElidedLabel.h"
#include "data/Errors.h"
#include "data/LocationFile.h"
#include "data/NeighbourCheck.h"
#include "data/NumberText.h"
#include "data/SourceLine.h"
#include "suite/widgets/QtText.h"
#include "suite/widgets/ScreenFit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace norvanta {

namespace {

// The first warning of each record, by the check's neighbour rules.
std::vector<std::string> FirstWarnings(const std::vector<TLocationRecord>& records) {
    std::vector<TCheckedPlace> places(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        places[i] = {static_cast<int64_t>(i) + 1, records[i]};
    std::vector<std::string> warnings(records.size());
    CheckNeighbours(places, [&](int64_t line, std::string text) {
        std::string& first = warnings[static_cast<size_t>(line - 1)];
        if (first.empty())
            first = std::move(text);
    });
    return warnings;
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
    FLegend->setText(QStringLiteral(
        "<span style='color:#1e50a0'>&#9632;</span> a place &nbsp; "
        "<span style='color:#dc281e'>&#9632;</span> red: a place the check doubts &nbsp; "
        "<span style='color:#00963c'>&#9675;</span> the dialog's place"));
    FLegend->setAccessibleName(QStringLiteral("Legend"));
    // The legend never widens the window: on a narrow screen its end is cut.
    FLegend->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(FView, 1);
    layout->addWidget(FLegend);
    layout->addWidget(FStatus);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    connect(FView, &TMapView::PlaceHovered, this, &TPlaceMapWindow::ShowHovered);
    connect(FView, &TMapView::PlaceClicked, this, &TPlaceMapWindow::RecordClicked);
    connect(&FCheck, &QFutureWatcher<std::vector<std::string>>::finished, this, [this] {
        FWarnings = FCheck.result();
        std::vector<bool> flagged(FWarnings.size());
        for (size_t i = 0; i < FWarnings.size(); ++i)
            flagged[i] = !FWarnings[i].empty();
        FView->SetFlagged(std::move(flagged));
        FStatus->setText(Summary());
    });
}

TPlaceMapWindow::~TPlaceMapWindow() {
    FCheck.waitForFinished();
}

void TPlaceMapWindow::SetRecords(std::vector<TLocationRecord> records, int current) {
    FCheck.waitForFinished();
    FRecords = std::move(records);
    FWarnings.clear();
    std::vector<std::pair<double, double>> points;
    points.reserve(FRecords.size());
    for (const TLocationRecord& r : FRecords)
        points.emplace_back(r.Latitude, r.Longitude);
    FView->SetPlaces(std::move(points));
    FView->SetCurrent(current);
    FStatus->setText(Summary());
    // The records by reference, not a second copy of a million of them on the GUI thread: they
    // change only here, after the check has finished, and the window waits for it as it closes.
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
    const auto flagged = std::count_if(FWarnings.begin(), FWarnings.end(),
                                       [](const std::string& w) { return !w.empty(); });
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
    if (static_cast<size_t>(index) < FWarnings.size() && !FWarnings[index].empty())
        text += " - " + FWarnings[index];
    FStatus->setText(AnsiToQString(text));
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
            map->SetRecords(file.ReadAll(), form->CurrentRecordIndex());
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
