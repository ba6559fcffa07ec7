// How well the window answers during a large build: a 5 ms timer runs on the window's thread
// while the Build action converts and installs generated places, and the longest gap between two
// of its ticks is measured, against the longest gap of the same timer while the window idles for
// as long. Usage: build-window-bench PLACES [RUNS]. Runs offscreen unless QT_QPA_PLATFORM says
// otherwise; prints each run and the medians.
#include "BenchTiming.h"
#include "SourceGenerator.h"

#include "app/Main.h"
#include "mail/MapiSender.h"
#include "platform/Launcher.h"
#include "platform/Sound.h"
#include "suite/MakerInfo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

class TNoMail : public IMapiSender {
public:
    int32_t SendMail(const MapiMessage&, uint32_t) override { return MAPI_USER_ABORT; }
};

struct TGaps {
    double Longest = 0; // ms
    int Ticks = 0;
};

// Turns the event loop with a 5 ms timer until `done` says so, and measures the gaps.
template <class Done> TGaps MeasureGaps(Done done) {
    TGaps gaps;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        gaps.Longest = std::max(gaps.Longest, (now - last) / 1e6);
        last = now;
        ++gaps.Ticks;
    });
    timer.start(5);
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return gaps;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: build-window-bench PLACES [RUNS]\n");
        return 2;
    }
    const long long places = std::atoll(argv[1]);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SuiteStartup();

    // On the machine's own disk (not a memory file system), unless told.
    const char* base = std::getenv("NORVANTA_BENCH_DIR");
    std::string pattern = std::string(base ? base : "/var/tmp") + "/build-window-bench-XXXXXX";
    const fs::path root = ::mkdtemp(pattern.data());
    const fs::path program = root / "Quorvane/Norvanta";
    const fs::path shared = root / "Quorvane/Common Files";
    fs::create_directories(program);
    fs::create_directories(shared);
    std::ofstream(program / "Norvanta.csv", std::ios::binary)
        << bench::GenerateSource(places, 250, 8);
    std::ofstream(program / "Regions.idx", std::ios::binary) << bench::GenerateRegionIndex(250, 8);

    TRecordingSoundPlayer sounds;
    TRecordingLauncher launcher;
    TNoMail mail;
    TLocationDlgServices services;
    services.ProgramFolder = program.string() + "/";
    services.SharedDataFolder = shared.string() + "/";
    services.SoundPlayer = &sounds;
    services.Launcher = &launcher;
    services.MailSender = &mail;
    services.ReportError = [](const std::string& text) {
        std::fprintf(stderr, "error: %s\n", text.c_str());
        std::exit(1);
    };
    TLocationDlg window(services);
    window.show();

    std::vector<double> busyGaps, idleGaps, seconds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        window.ActionBuildExecute();
        const TGaps busy = MeasureGaps([&] { return !window.Busy(); });
        const double took = clock.elapsed() / 1000.0;
        clock.restart();
        const TGaps idle = MeasureGaps([&] { return clock.elapsed() >= took * 1000; });
        std::printf("run %d: build %.2f s, %d ticks, longest gap %.1f ms; idle: %d ticks, "
                    "longest gap %.1f ms; %s\n",
                    run + 1, took, busy.Ticks, busy.Longest, idle.Ticks, idle.Longest,
                    window.StatusText().c_str());
        busyGaps.push_back(busy.Longest);
        idleGaps.push_back(idle.Longest);
        seconds.push_back(took);
    }
    std::printf("%lld places, %d runs: median build %.2f s, median longest gap %.1f ms during the "
                "build, %.1f ms idle\n",
                places, runs, Median(seconds), Median(busyGaps), Median(idleGaps));
    fs::remove_all(root);
    return 0;
}
