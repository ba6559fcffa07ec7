#include "browser/PlaceFinder.h"

#include "base/Ansi.h"
#include "browser/QvSelectLocation.h"
#include "data/PointText.h"
#include "widgets/QtText.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <sys/stat.h>

namespace norvanta {

namespace {

constexpr std::size_t NameRows = 100;
constexpr std::size_t PointRows = 20;

// The size and time of change of a file; false when it cannot be looked at.
bool FileStamp(const std::string& file, long long& size, long long& time) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

QString Metres(double metres) {
    return QString::number(std::lround(metres));
}

} // namespace

struct TPlaceFinder::TLoad {
    std::shared_ptr<const TPlaceCatalogue> Catalogue;
    std::string Error;
};

TPlaceFinder::TPlaceFinder(TSelectLocationForm* form) : QWidget(form), FForm(form) {
    setObjectName(QStringLiteral("PlaceFinder"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FindLine = new QLineEdit(this);
    FindLine->setObjectName(QStringLiteral("FindLine"));
    FindLine->setPlaceholderText(QStringLiteral("Place name, or latitude and longitude"));
    FindLine->setClearButtonEnabled(true);
    FindLine->setAccessibleName(QStringLiteral("Find a place"));
    // The line's clear button is a tool button of its own.
    for (QAction* action : FindLine->actions())
        action->setText(QStringLiteral("Clear"));
    for (QAbstractButton* button : FindLine->findChildren<QAbstractButton*>())
        button->setAccessibleName(QStringLiteral("Clear"));
    FindList = new QListWidget(this);
    FindList->setObjectName(QStringLiteral("FindList"));
    FindList->setUniformItemSizes(true);
    FindList->setAccessibleName(QStringLiteral("Places found"));
    layout->addWidget(FindLine);
    layout->addWidget(FindList);
    FindLine->installEventFilter(this);
    FindList->installEventFilter(this);
    FindList->viewport()->installEventFilter(this);
    hide();

    FWatcher = new QFutureWatcher<std::shared_ptr<TLoad>>(this);
    connect(FWatcher, &QFutureWatcherBase::finished, this, &TPlaceFinder::Loaded);
    connect(FindLine, &QLineEdit::textChanged, this, &TPlaceFinder::Search);
}

TPlaceFinder::~TPlaceFinder() {
    FWatcher->waitForFinished();
}

std::string TPlaceFinder::DatabaseFile() const {
    return FForm->SharedDataFolder() + "+All.wdb";
}

void TPlaceFinder::Prepare() {
    const std::string file = DatabaseFile();
    long long size = 0, time = 0;
    if (FLoading || !FileStamp(file, size, time))
        return;
    if (FCatalogue && file == FReadFile && size == FReadSize && time == FReadTime)
        return;
    FReadFile = file;
    FReadSize = size;
    FReadTime = time;
    FLoading = true;
    const std::string index = FForm->SharedDataFolder() + "Regions.idx";
    FWatcher->setFuture(QtConcurrent::run([file, index] {
        auto load = std::make_shared<TLoad>();
        try {
            load->Catalogue =
                std::make_shared<const TPlaceCatalogue>(TPlaceCatalogue::Read(file, index));
        } catch (const std::exception& e) {
            load->Error = e.what();
        }
        return load;
    }));
}

void TPlaceFinder::Loaded() {
    FLoading = false;
    const std::shared_ptr<TLoad> load = FWatcher->result();
    if (!load->Error.empty()) {
        // Read again at the next try rather than keep a file that failed.
        FReadFile.clear();
        if (isVisible())
            FForm->ReportFindError(load->Error);
        return;
    }
    FCatalogue = load->Catalogue;
    if (isVisible())
        Search();
}

void TPlaceFinder::Open() {
    long long size = 0, time = 0;
    if (!FileStamp(DatabaseFile(), size, time)) {
        FForm->ShowNotInstalled("+All");
        return;
    }
    Prepare();
    setGeometry(0, 21, FForm->width(), FForm->height() - 40);
    show();
    raise();
    // Lays the line and the list out now, so a click that follows at once finds its row.
    layout()->activate();
    FindLine->setFocus();
    FindLine->selectAll();
    Search();
}

void TPlaceFinder::Close() {
    hide();
    FForm->FocusPlaceList();
}

void TPlaceFinder::Search() {
    FindList->clear();
    FRows.clear();
    const QString text = FindLine->text().trimmed();
    if (text.isEmpty())
        return;
    if (!FCatalogue) {
        FindList->addItem(QStringLiteral("Reading the places\u2026"));
        return;
    }
    const TPlaceCatalogue& catalogue = *FCatalogue;
    const auto& places = catalogue.Places();
    const auto area = [&catalogue](const TCataloguePlace& place) {
        const std::string region = catalogue.RegionName(place);
        const std::string subRegion = catalogue.SubRegionName(place);
        return AnsiToQString(subRegion.empty() ? region : subRegion + ", " + region);
    };
    const std::string utf8 = text.toStdString();
    double latitude = 0, longitude = 0;
    std::string error;
    if (ParsePoint(utf8, latitude, longitude, error)) {
        const auto nearest = catalogue.FindNearest(latitude, longitude, PointRows);
        QStringList rows;
        for (const TNeighbour& n : nearest) {
            const TCataloguePlace& place = places[n.Index];
            const double rise = place.Altitude - places[nearest.front().Index].Altitude;
            rows << QStringLiteral("%1 km  %2 \u2014 %3 (%4 m, %5%6 m)")
                        .arg(n.Km, 0, 'f', 1)
                        .arg(AnsiToQString(place.Name), area(place), Metres(place.Altitude),
                             rise >= 0 ? QStringLiteral("+") : QString(), Metres(rise));
            FRows.push_back(n.Index);
        }
        FindList->addItems(rows);
    } else if (LooksLikePoint(utf8)) {
        FindList->addItem(QString::fromStdString(error));
    } else {
        QStringList rows;
        for (const TNameHit& hit :
             catalogue.FindByName(TNameQuery(QStringToAnsi(text)), NameRows)) {
            const TCataloguePlace& place = places[hit.Index];
            rows << QStringLiteral("%1 \u2014 %2 (%3 m)")
                        .arg(AnsiToQString(place.Name), area(place), Metres(place.Altitude));
            FRows.push_back(hit.Index);
        }
        FindList->addItems(rows);
        if (rows.isEmpty())
            FindList->addItem(QStringLiteral("No place fits \u201c%1\u201d").arg(text));
    }
    if (!FRows.empty())
        FindList->setCurrentRow(0);
}

void TPlaceFinder::Choose(int row) {
    if (!FCatalogue || row < 0 || row >= static_cast<int>(FRows.size()))
        return;
    const TCataloguePlace& place = FCatalogue->Places()[FRows[row]];
    const std::string region = FCatalogue->RegionName(place);
    const std::string subRegion = FCatalogue->SubRegionName(place);
    Close();
    FForm->SelectFoundPlace(region, subRegion, place.Name, place.Latitude, place.Longitude);
}

bool TPlaceFinder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FindList->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const int row = FindList->indexAt(at).row();
        // Queued, so that the list has handled the click before the finder hides.
        QMetaObject::invokeMethod(
            this, [this, row] { Choose(row); }, Qt::QueuedConnection);
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
        Close();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        Choose(FindList->currentRow());
        return true;
    }
    // The arrows move through the list while the focus stays in the line.
    if (watched == FindLine && (key == Qt::Key_Down || key == Qt::Key_Up ||
                                key == Qt::Key_PageDown || key == Qt::Key_PageUp)) {
        QCoreApplication::sendEvent(FindList, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace norvanta
