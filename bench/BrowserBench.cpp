// Times the Select Location dialog over a +All.wdb of a million places: showing it (FormActivate
// with every place listed), choosing one region, choosing every place again, a type-ahead search
// and scrolling to the end of the list. Runs offscreen in a temporary home and shared folder.
#include "browser/QvSelectLocation.h"
#include "data/LocationFile.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace norvanta;

namespace {

constexpr int kPlaces = 1000000;
constexpr int kRegions = 50;
constexpr int kSubRegions = 20;

// Place names of two to four syllables, some with Windows-1252 accents: about half a million
// distinct names, many repeated, as in a real world list.
std::string PlaceName(uint32_t& seed) {
    // Each hex escape is one Windows-1252 byte; in "\xE5l" the escape ends before the l, which is
    // no hex digit.
    static const char* syllables[] = {"ka",  "lo",  "m\xE9", "ri",    "ta",  "no", "s\xF8", "vi",
                                      "ber", "gen", "os",    "\xE5l", "dal", "by", "sund",  "vik"};
    auto next = [&seed] {
        // The step wraps modulo 2^32, and the upper half is returned because the low bits of such
        // a generator repeat after short periods. From seed 1 the first step gives 1015568748, so
        // next() is 15496, 15496 % 3 is 1 and the name gets three syllables.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 16;
    };
    int count = 2 + static_cast<int>(next() % 3);
    std::string name;
    for (int i = 0; i < count; ++i)
        name += syllables[next() % 16];
    // Only an ASCII letter is raised, 32 being the gap between the cases; a name that starts with
    // \xE5 stays as it is.
    name[0] = static_cast<char>(name[0] >= 'a' && name[0] <= 'z' ? name[0] - 32 : name[0]);
    return name;
}

// Reading also restarts the clock, so consecutive calls cut the run into adjoining spans.
double Seconds(QElapsedTimer& timer) {
    double s = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    return s;
}

} // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/norvanta-browser-bench-XXXXXX";
    // mkdtemp fills in the X's in place, hence the writable array. The variables below must be set
    // before QApplication exists, as Qt picks its platform there; the 0 lets a caller's own
    // QT_QPA_PLATFORM stand.
    const fs::path root = ::mkdtemp(pattern);
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / ".config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root / "etc-xdg").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string shared = (root / "shared/").string();
    fs::create_directories(shared);

    QElapsedTimer timer;
    timer.start();
    {
        // Leaving this block closes the index stream, so its text is written out before the form
        // is given the folder.
        std::ofstream index(shared + "Regions.idx", std::ios::binary);
        index << "[+All]\r\n+All=0\r\n";
        for (int r = 1; r <= kRegions; ++r)
            index << "Region" << r << "=" << r << "\r\n";
        for (int r = 1; r <= kRegions; ++r) {
            index << "[Region" << r << "]\r\n+All=0\r\n";
            for (int s = 1; s <= kSubRegions; ++s)
                index << "Zone" << s << "=" << s << "\r\n";
        }
        TLocationFile file = TLocationFile::Create(shared + "+All.wdb");
        uint32_t seed = 1;
        TLocationRecord record;
        for (int i = 0; i < kPlaces; ++i) {
            record.PlaceName = PlaceName(seed);
            record.RegionNumber = 1 + static_cast<int32_t>(seed % kRegions);
            // Without the shift, seed % 50 and seed % 20 would both follow from seed % 100, and
            // only 100 of the 1000 region and sub-region pairs could occur. Adding 1 keeps 0 free
            // for +All.
            record.SubRegionNumber = 1 + static_cast<int32_t>((seed >> 8) % kSubRegions);
            record.Latitude = static_cast<float>(i % 180) - 90;
            file.Append(record);
        }
        file.Close();
    }
    std::printf("generated %d records in %.2f s\n", kPlaces, Seconds(timer));

    QApplication app(argc, argv);
    TSelectLocationForm form;
    form.SetSharedDataFolder(shared);
    int reports = 0;
    // Both callbacks add to one count, which decides the closing message and the exit status, so a
    // run that raised a box ends with 1.
    form.SetErrorReport([&reports](const std::string& text) {
        std::printf("error: %s\n", text.c_str());
        ++reports;
    });
    form.SetInfoBox([&reports](const std::string& text) {
        std::printf("info: %s\n", text.c_str());
        ++reports;
    });
    form.SetLocationText("Ostabygen, +All");
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    // The controls, found by their object names as a test finds them.
    auto* places = form.findChild<norvanta::TPlaceListModel*>(QStringLiteral("PlaceList"));
    auto* subRegions = form.findChild<QComboBox*>(QStringLiteral("ComboBox2"));
    auto* list = form.findChild<QListView*>(QStringLiteral("ListBox1"));
    for (int round = 1; round <= rounds; ++round) {
        timer.restart();
        form.show();
        app.processEvents();
        double show = Seconds(timer);
        int all = places->Count();

        int region = subRegions->findText(QStringLiteral("Region17"));
        subRegions->setCurrentIndex(region);
        // setCurrentIndex alone does not emit activated, which Qt keeps for a choice by the user,
        // so it is emitted by hand to imitate one.
        emit subRegions->activated(region);
        app.processEvents();
        double choose = Seconds(timer);
        int some = places->Count();

        subRegions->setCurrentIndex(0);
        emit subRegions->activated(0);
        app.processEvents();
        double chooseAll = Seconds(timer);

        list->setFocus();
        list->keyboardSearch(QStringLiteral("Vi"));
        app.processEvents();
        double search = Seconds(timer);
        QString found = list->currentIndex().data().toString();

        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        // Moving the scroll bar only schedules painting; repaint draws at once, so both positions
        // are painted inside the measured span.
        list->viewport()->repaint();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        list->viewport()->repaint();
        double scroll = Seconds(timer);

        // Hides the dialog, so that the next round's show starts from a closed one.
        form.reject();
        app.processEvents();
        double close = Seconds(timer);
        std::printf("round %d: show (%d places) %.3f s; choose a region (%d places) %.3f s; "
                    "choose +All again %.3f s; type-ahead \"Vi\" -> %s %.3f s; two scrolls %.3f s; "
                    "close %.3f s\n",
                    round, all, show, some, choose, chooseAll, qPrintable(found), search, scroll,
                    close);
    }
    std::printf("%s\n", reports == 0 ? "no message boxes" : "MESSAGE BOXES SHOWN");
    fs::remove_all(root);
    return reports == 0 ? 0 : 1;
}
