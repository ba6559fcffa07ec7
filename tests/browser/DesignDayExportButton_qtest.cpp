// "Export design days..." driven through the real Select Location dialog and the real file
// dialog: the name of the place offered, the file written with the place's origin, a cancel
// that writes nothing, and a failed write reported without touching what was there.
#include "DatabaseFixture.h"
#include "FormControls.h"
#include "TempHome.h"
#include "browser/DesignDayExportButton.h"
#include "browser/QvSelectLocation.h"
#include "widgets/QtText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>

using namespace norvanta;

namespace {

TLocationRecord Troms() {
    TLocationRecord r;
    r.RegionNumber = 3;
    r.SubRegionNumber = 1;
    r.PlaceName = "Troms\xF8";
    r.Latitude = 69.68f;
    r.Longitude = 18.92f;
    r.TimeZone = 1;
    r.Altitude = 9;
    r.CoolingDryBulb = 21.2f;
    r.CoolingWetBulb = 15.1f;
    r.HeatingTemperature = -13.1f;
    r.WindSpeed = 6.1f;
    r.MaxDryBulb = 25;
    r.MinDryBulb = -16;
    r.DryBulbRange = 6.2f;
    return r;
}

// Presses the file dialog's Save button, as the user does.
void Save(QFileDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(buttons != nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
}

// Answers the file dialog the click opens, once it is shown: `answer` gets it and accepts or
// rejects it. Fails the test when no file dialog came.
void WhenFileDialogOpens(std::function<void(QFileDialog&)> answer, bool& answered) {
    answered = false;
    QTimer::singleShot(0, [answer, &answered] {
        QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr);
        answer(*qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
        answered = true;
    });
}

} // namespace

class DesignDayExportButtonTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempHome> FHome;
    std::string FShared, FFolder, FOrigin;
    std::vector<std::string> FErrors;
    std::unique_ptr<TSelectLocationForm> FForm;

    QToolButton* Button() const {
        return FForm->findChild<QToolButton*>(QStringLiteral("ExportDesignDaysButton"));
    }

private slots:
    void init() {
        FHome = std::make_unique<TempHome>();
        FShared = FHome->Path("shared/");
        FFolder = FHome->Path("\xD0\x94\xD0\xBE\xD0\xBA\xD1\x83\xD0\xBC\xD0\xB5\xD0\xBD\xD1\x82"
                              "\xD1\x8B/"); // Документы
        std::filesystem::create_directories(FShared);
        std::filesystem::create_directories(FFolder);
        FHome->Write("shared/Regions.idx",
                     "[+All]\r\nNorway=3\r\n[Norway]\r\n+All=0\r\nNord=1\r\n");
        WriteWdb(FShared + "+All.wdb", {Troms()});
        WriteWdb(FShared + "Norway.wdb", {Troms()});
        FOrigin = FHome->Write("program/Norvanta.origin",
                               "region\tsub-region\tname\tfile\tstation\tcoldest-month\t"
                               "hottest-month\tcooling-wind\n"
                               "3\t1\tTroms\xC3\xB8\ttromso.epw\t010250\t2\t7\t4.2\n");
        FErrors.clear();
        FForm = std::make_unique<TSelectLocationForm>();
        FForm->SetSharedDataFolder(FShared);
        FForm->SetErrorReport([this](const std::string& text) { FErrors.push_back(text); });
        FForm->SetInfoBox([](const std::string&) {});
        auto* exporter = FForm->findChild<TDesignDayExportButton*>();
        QVERIFY(exporter != nullptr);
        exporter->SetOriginFile(FOrigin);
        exporter->SetStartFolder(FFolder);
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QTRY_COMPARE(FForm->CurrentRecordIndex(), 0);
    }

    void cleanup() {
        FForm.reset();
        FHome.reset();
    }

    void WritesThePlaceShownUnderItsName() {
        QVERIFY(Button() != nullptr);
        QCOMPARE(Button()->text(), QStringLiteral("Export design days..."));
        QVERIFY(Button()->isVisible());
        QString offered, folder;
        bool answered = false;
        WhenFileDialogOpens(
            [&](QFileDialog& dialog) {
                offered = dialog.findChild<QLineEdit*>()->text();
                folder = dialog.directory().absolutePath();
                // Without a name the dialog would wait for one: close it, and fail below.
                if (offered.isEmpty())
                    dialog.reject();
                else
                    Save(dialog);
            },
            answered);
        QTest::mouseClick(Button(), Qt::LeftButton);
        QVERIFY(answered);
        QCOMPARE(offered, QString::fromUtf8("Troms\xC3\xB8.ddy"));
        QCOMPARE(folder + "/", Utf8ToQString(FFolder));
        const std::string file = FFolder + "Troms\xC3\xB8.ddy";
        const std::string text = TempHome::Read(file);
        QVERIFY2(text.find("Site:Location,\n  Troms\xC3\xB8,") != std::string::npos, text.c_str());
        QVERIFY(text.find("! Troms\xC3\xB8: station WMO 010250, source tromso.epw\n") !=
                std::string::npos);
        QVERIFY(text.find("  2,                        !- Month\n") != std::string::npos);
        QVERIFY(text.find("  4.2,                      !- Wind Speed {m/s}\n") !=
                std::string::npos);
        QVERIFY(text.find("  -13.1,                    !- Maximum Dry-Bulb Temperature {C}\n") !=
                std::string::npos);
        QVERIFY(FErrors.empty());
        const QString status =
            FForm->findChild<QStatusBar*>(QStringLiteral("StatusBar1"))->currentMessage();
        QVERIFY2(status.startsWith(QString::fromUtf8("Design days of Troms\xC3\xB8 written to ")),
                 qPrintable(status));
    }

    void CancelWritesNothing() {
        bool answered = false;
        WhenFileDialogOpens([](QFileDialog& dialog) { dialog.reject(); }, answered);
        QTest::mouseClick(Button(), Qt::LeftButton);
        QVERIFY(answered);
        QCOMPARE(std::distance(std::filesystem::directory_iterator(FFolder), {}), 0);
        QVERIFY(FErrors.empty());
    }

    // An origin file that cannot be read (a folder stands in its place): the report names it,
    // and no file is written.
    void AFailureIsReportedAndWritesNothing() {
        const std::string origin = FHome->Path("origin-folder");
        std::filesystem::create_directories(origin);
        FForm->findChild<TDesignDayExportButton*>()->SetOriginFile(origin);
        bool answered = false;
        WhenFileDialogOpens([&](QFileDialog& dialog) { Save(dialog); }, answered);
        QTest::mouseClick(Button(), Qt::LeftButton);
        QVERIFY(answered);
        QCOMPARE(FErrors.size(), size_t(1));
        QVERIFY2(FErrors[0].find(origin) != std::string::npos, FErrors[0].c_str());
        QCOMPARE(std::distance(std::filesystem::directory_iterator(FFolder), {}), 0);
    }
};

QTEST_MAIN(DesignDayExportButtonTest)
#include "DesignDayExportButton_qtest.moc"
