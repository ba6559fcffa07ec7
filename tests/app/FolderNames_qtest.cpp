// Any folder name works: for each awkward name, a home folder, its XDG user folders and
// configuration folder, a program folder and the shared data folder beside it all carry the name,
// and the start-up folders, Build, Test, Edit, Undo and Post put every file where it belongs and
// show the paths in their messages as the user wrote them.
#include "FolderNames.h"
#include "FormControls.h"
#include "TempHome.h"

#include "app/Main.h"
#include "base/Errors.h"
#include "browser/QvSelectLocation.h"
#include "mail/MapiSender.h"
#include "platform/Launcher.h"
#include "platform/Sound.h"
#include "suite/MakerInfo.h"
#include "suite/StdFolders.h"
#include "widgets/QtText.h"

#include <QLabel>
#include <QtTest>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/stat.h>

using namespace norvanta;
namespace fs = std::filesystem;

namespace {

const char* const Source = "1,1,Alpha,59.9,10.7,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                           "2,1,Beta,59.3,18.1,1,44,26,18,-18,4,32,-23,9\r\n"
                           "1,2,Gamma,60.4,5.3,1,12,24,17,-12,5,29,-16,8\r\n";
// "Skåne" in Windows-1252: program text that becomes a file name.
const char* const Regions = "[+All]\r\nNorway=1\r\nSk\xE5ne=2\r\n\r\n"
                            "[Norway]\r\n+All=0\r\nEastern=1\r\nWestern=2\r\n\r\n"
                            "[Sk\xE5ne]\r\n+All=0\r\nSouth=1\r\n";

// A user-dirs.dirs value: inside double quotes, with '"' and '\' escaped.
std::string UserDirsValue(const std::string& relative) {
    std::string value = "\"$HOME/";
    for (char c : relative) {
        if (c == '"' || c == '\\')
            value += '\\';
        value += c;
    }
    return value + "\"";
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
    return TempHome::Read(path);
}

class TMailRecorder : public IMapiSender {
public:
    int32_t SendMail(const MapiMessage& message, uint32_t) override {
        Messages.push_back(message);
        return SUCCESS_SUCCESS;
    }
    std::vector<MapiMessage> Messages;
};

} // namespace

class FolderNamesTest : public QObject {
    Q_OBJECT

    TempHome FHome;

private slots:
    void initTestCase() { SuiteStartup(); }

    void EveryActionWorksInFoldersOfThatName_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        for (const TFolderName& name : FolderNames())
            QTest::newRow(name.Tag)
                << QByteArray::fromStdString(name.Bytes) << QString::fromUtf8(name.Display);
    }

    void EveryActionWorksInFoldersOfThatName() {
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        const std::string n = name.toStdString();
        const std::string root = FHome.Root().string() + "/" + QTest::currentDataTag() + "/";

        // The user's folders: HOME, configuration and XDG user folders, all named `n`.
        const std::string home = root + "home " + n + "/";
        const std::string config = home + "." + n + "/";
        WriteFile(config + "user-dirs.dirs", "XDG_DESKTOP_DIR=" + UserDirsValue(n + " desk") +
                                                 "\nXDG_DOCUMENTS_DIR=" + UserDirsValue(n) + "\n");
        TEnvironment env;
        env.Set("HOME", home.substr(0, home.size() - 1));
        env.Set("XDG_CONFIG_HOME", config);
        env.Set("XDG_DESKTOP_DIR", std::nullopt);
        env.Set("XDG_DOCUMENTS_DIR", std::nullopt);

        // A program folder below a folder named `n`; the shared data folder is beside it.
        const std::string program = root + n + "/Quorvane/Norvanta/";
        WriteFile(program + "Norvanta.csv", Source);
        WriteFile(program + "Regions.idx", Regions);
        WriteFile(program + "bak/Norvanta.csv", Source);
        WriteFile(program + "bak/Regions.idx", Regions);

        // Start-up folders.
        const TStdFolders folders = ComputeStdFolders(program + "Norvanta");
        QCOMPARE(folders.ProgramFolder, program);
        QCOMPARE(folders.DesktopFolder, home + n + " desk/");
        QCOMPARE(folders.MyDocumentsFolder, home + n + "/");
        QCOMPARE(folders.UserDataFolder, home + n + "/Quorvane/Norvanta/");
        QVERIFY(fs::is_directory(folders.UserDataFolder));
        const std::string shared = root + n + "/Quorvane/Common Files/";
        QCOMPARE(folders.SharedDataFolder, shared);
        fs::create_directories(shared);

        TRecordingSoundPlayer sounds;
        TRecordingLauncher launcher;
        TMailRecorder mail;
        std::vector<std::string> errors;
        const auto makeWindow = [&] {
            TLocationDlgServices services;
            services.ProgramFolder = folders.ProgramFolder;
            services.SharedDataFolder = folders.SharedDataFolder;
            services.SoundPlayer = &sounds;
            services.Launcher = &launcher;
            services.MailSender = &mail;
            services.ReportError = [&errors](const std::string& text) { errors.push_back(text); };
            return std::make_unique<TLocationDlg>(std::move(services));
        };
        auto window = makeWindow();
        QVERIFY(errors.empty());

        // Build: the databases in the program folder, their copies in the shared folder; the
        // region named in program text gets its UTF-8 file name.
        window->ActionBuildExecute();
        // The action's work runs off the window's thread.
        QTRY_VERIFY_WITH_TIMEOUT(!window->Busy(), 20000);
        QCOMPARE(StatusLabelOf(*window)->text(),
                 QStringLiteral("3 records, 2 regions processed..."));
        QCOMPARE(fs::file_size(program + "+All.wdb"), 3u * 84u);
        QCOMPARE(fs::file_size(shared + "+All.wdb"), 3u * 84u);
        QCOMPARE(fs::file_size(shared + "Norway.wdb"), 2u * 84u);
        QCOMPARE(fs::file_size(shared + "Sk\xC3\xA5ne.wdb"), 1u * 84u);
        QCOMPARE(ReadFile(shared + "Regions.idx"), std::string(Regions));

        // Test: the dialog opens the installed databases, and remembers its place in the
        // registry file under the configuration folder.
        {
            TSelectLocationForm form;
            form.SetSharedDataFolder(shared);
            form.SetErrorReport([&errors](const std::string& text) { errors.push_back(text); });
            form.SetInfoBox([&errors](const std::string& text) { errors.push_back(text); });
            form.SetSelectedDatabase("Sk\xE5ne");
            form.show();
            QCOMPARE(form.DatabaseFile(), shared + "Sk\xC3\xA5ne.wdb");
            QCOMPARE(PlaceListOf(form)->Count(), 1);
            QCOMPARE(form.LocationText(), std::string("Beta, South"));
            form.reject();
        }
        QVERIFY(fs::exists(config + "Quorvane/registry/HKEY_CURRENT_USER.reg"));

        // Edit: the editor in a folder of that name starts on the program folder's source, and
        // its path survives Norvanta.ini.
        const std::string editor = home + n + " apps/ed";
        WriteFile(editor, "#!/bin/sh\n");
        ::chmod(editor.c_str(), 0755);
        window->SetEditorPath(editor);
        window->ActionEditExecute();
        // The action's work runs off the window's thread.
        QTRY_VERIFY_WITH_TIMEOUT(!window->Busy(), 20000);
        QCOMPARE(launcher.Launches.size(), size_t(1));
        QCOMPARE(launcher.Launches[0].Path, editor);
        QCOMPARE(launcher.Launches[0].Args, std::vector<std::string>{program + "Norvanta.csv"});
        QCOMPARE(launcher.Launches[0].WorkingDir, home + n + " apps/");
        window->FormClose();
        window = makeWindow();
        QCOMPARE(window->EditorPath(), editor);

        // An editor that is gone: the open-file dialog names it as the user wrote it.
        TSourceActionContext context;
        context.ProgramFolder = program;
        context.Launcher = &launcher;
        context.EditorSearchRoot = root + "nothing here";
        context.Environment = [](const std::string&) { return std::nullopt; };
        QString title;
        context.ShowBrowseDlg = [&title](TBrowseDlg& dlg) {
            title = Utf8ToQString(dlg.Title());
            return false;
        };
        ActionEdit(context, home + "gone " + n + "/ed");
        QCOMPARE(title, QString::fromUtf8(home) + "gone " + shown +
                            "/ed was not found on your system\n\r"
                            "You must specify a plain text editor for editing");

        // Undo puts the installation copies back and keeps the edited one beside them.
        WriteFile(program + "Norvanta.csv", "edited\r\n");
        window->ActionUndoExecute();
        QCOMPARE(ReadFile(program + "Norvanta.csv"), std::string(Source));
        QCOMPARE(ReadFile(program + "Norvanta.csv.undone"), std::string("edited\r\n"));
        QCOMPARE(StatusLabelOf(*window)->text(),
                 QStringLiteral("Installation defaults restored; your files are kept as "
                                "Norvanta.csv.undone..."));

        // Post writes both files in the program folder and attaches them by their paths.
        WriteFile(program + "Norvanta.csv",
                  std::string(Source) + "3,1,Delta,1,2,3,4,5,6,7,8,9,10,11\r\n");
        window->ActionPostExecute();
        // The action's work runs off the window's thread.
        QTRY_VERIFY_WITH_TIMEOUT(!window->Busy(), 20000);
        QCOMPARE(ReadFile(program + "MyLocations.csv"),
                 std::string("3,1,Delta,1,2,3,4,5,6,7,8,9,10,11\r\n"));
        QCOMPARE(ReadFile(program + "MyRegions.idx"), std::string(Regions));
        QCOMPARE(mail.Messages.size(), size_t(1));
        QCOMPARE(mail.Messages[0].lpFiles.size(), size_t(2));
        QCOMPARE(mail.Messages[0].lpFiles[0].lpszPathName, program + "MyRegions.idx");
        QCOMPARE(mail.Messages[0].lpFiles[1].lpszPathName, program + "MyLocations.csv");
        QVERIFY(errors.empty());

        // A failure names the file as the user sees it.
        fs::remove(program + "Norvanta.csv");
        window->ActionPostExecute();
        // The action's work runs off the window's thread.
        QTRY_VERIFY_WITH_TIMEOUT(!window->Busy(), 20000);
        QCOMPARE(errors.size(), size_t(1));
        const QString folderShown = QString::fromUtf8(root) + shown + "/Quorvane/Norvanta/";
        QCOMPARE(Utf8ToQString(errors[0]),
                 "Cannot open file \"" + folderShown + "Norvanta.csv\". " +
                     QString::fromStdString(ErrorReportText(SysErrorMessage(ENOENT))));
        QVERIFY(!Utf8ToQString(errors[0]).contains(QLatin1Char('?')));
    }

    // A Norvanta.ini that holds the editor in Windows-1252: the window reads it as the file it
    // names, and writes the path back as its bytes.
    void EditorPathInWindows1252StillReads() {
        const std::string program = FHome.Root().string() + "/earlier/Quorvane/Norvanta/";
        const std::string editor = FHome.Root().string() + "/earlier/\xC3\x89"
                                                           "diteurs/ed";
        WriteFile(editor, "");
        WriteFile(program + "Norvanta.ini", "[Settings]\r\nEditor=" + FHome.Root().string() +
                                                "/earlier/\xC9"
                                                "diteurs/ed\r\n");
        TRecordingSoundPlayer sounds;
        TLocationDlgServices services;
        services.ProgramFolder = program;
        services.SharedDataFolder = program;
        services.SoundPlayer = &sounds;
        services.ReportError = [](const std::string& text) { QFAIL(text.c_str()); };
        TLocationDlg window(std::move(services));
        QCOMPARE(window.EditorPath(), editor);
        window.FormClose();
        QCOMPARE(ReadFile(program + "Norvanta.ini"), "[Settings]\r\nEditor=" + editor + "\r\n");
    }
};

QTEST_MAIN(FolderNamesTest)
#include "FolderNames_qtest.moc"
