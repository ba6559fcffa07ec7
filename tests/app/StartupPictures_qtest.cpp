// The window's pictures are read as the PNG they are: showing the window loads no image format
// plugin (each one asked whether it reads the bytes cost the start-up several milliseconds). Its
// own process, since any picture read elsewhere with the format guessed would load them.
#include "app/Main.h"

#include "TempHome.h"

#include <QtTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace norvanta;

namespace {

std::string LoadedLibraries() {
    std::ifstream maps("/proc/self/maps");
    return {std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
}

} // namespace

class StartupPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void ShowingTheWindowLoadsNoImageFormatPlugin() {
        TempHome home;
        const std::filesystem::path program = home.Root() / "Quorvane/Norvanta";
        std::filesystem::create_directories(program / "bak");
        std::filesystem::create_directories(home.Root() / "Quorvane/Common Files");
        std::ofstream(program / "Regions.idx") << "[+All]\r\nNorway=1\r\n";

        TLocationDlgServices services;
        services.ProgramFolder = program.string() + "/";
        services.SharedDataFolder = (home.Root() / "Quorvane/Common Files/").string();
        TLocationDlg window(std::move(services));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.grab().isNull());
        QVERIFY2(LoadedLibraries().find("/imageformats/") == std::string::npos,
                 "an image format plugin was loaded");
    }
};

QTEST_MAIN(StartupPicturesTest)
#include "StartupPictures_qtest.moc"
