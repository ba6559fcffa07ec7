// The program's entry: the command line, the program folder, the suite start-up, the main window,
// the Select Location dialog (hidden), then the event loop until the main window closes.
#include "app/DesktopServices.h"
#include "app/Main.h"
#include "app/WindowSlot.h"
#include "base/Errors.h"
#include "base/Version.h"
#include "browser/QvSelectLocation.h"
#include "platform/StandardDescriptors.h"
#include "suite/MakerInfo.h"
#include "suite/ProgramFolder.h"
#include "widgets/AfterFirstPaint.h"
#include "widgets/ErrorReport.h"
#include "widgets/QtText.h"
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QStandardPaths>
#include <cstdio>
#include <exception>
#include <sys/stat.h>

using namespace norvanta;

namespace {

void DescribeProgram() {
    // The application name, not the display name: Qt appends a display name to every window title.
    QCoreApplication::setApplicationName(QStringLiteral("Norvanta"));
    QCoreApplication::setApplicationVersion(QLatin1String(ProgramVersion));
}

void AddOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Builds, browses and posts the Norvanta database of places with their "
                       "design weather data."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({QStringLiteral("program-folder"),
                      QStringLiteral("Work in the program folder <dir> (a team's shared folder, "
                                     "say) instead of the usual one."),
                      QStringLiteral("dir")});
    // Qt's own options (-style fusion, -platform offscreen, ...) are the application object's;
    // it does not always take them out of argv (-stylesheet keeps them all there), so the parser
    // knows them too and passes over them. As Qt reads them, a single dash starts a word.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char* name : {"platform",
                             "platformpluginpath",
                             "platformtheme",
                             "plugin",
                             "qmljsdebugger",
                             "qwindowgeometry",
                             "qwindowicon",
                             "qwindowtitle",
                             "session",
                             "display",
                             "geometry",
                             "style",
                             "stylesheet",
                             "name",
                             "title",
                             "visual",
                             "qwindowsurfacetype",
                             "fn",
                             "font",
                             "bg",
                             "background",
                             "fg",
                             "foreground",
                             "btn",
                             "button"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount", "sync", "nograb", "dograb"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The value of --program-folder as the bytes it came as: Qt decodes the arguments as text, which
// loses a folder name that is no valid UTF-8.
TPath RequestedFolder(int argc, char** argv, const QString& decoded) {
    const std::string name = "--program-folder";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            break;
        if ((arg == name || arg == name.substr(1)) && i + 1 < argc)
            return argv[i + 1];
        if (arg.rfind(name + "=", 0) == 0)
            return arg.substr(name.size() + 1);
    }
    return QStringToPath(decoded);
}

} // namespace

int main(int argc, char** argv) {
    // Before anything opens a file: a closed standard descriptor must not be reused for one.
    norvanta::OpenStandardDescriptors();
    // --help and --version answer without a display: they are looked at before the window system
    // is started. Everything else waits until the application object has taken Qt's own options.
    DescribeProgram();
    {
        // Looked at without an application object, which only --help and --version need.
        QCommandLineParser parser;
        AddOptions(parser);
        parser.parse(Arguments(argc, argv));
        if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("version"))) {
            QCoreApplication probe(argc, argv);
            parser.process(probe);
        }
    }

    QApplication application(argc, argv);
    DescribeProgram();
    QGuiApplication::setDesktopFileName(QLatin1String(ProgramId));
    QCommandLineParser parser;
    AddOptions(parser);
    parser.process(Arguments(argc, argv));
    const QString given = parser.value(QStringLiteral("program-folder"));
    const TPath requested = given.isEmpty() ? TPath() : RequestedFolder(argc, argv, given);
    struct stat folder {};
    if (!requested.empty() &&
        (::stat(requested.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))) {
        std::fprintf(stderr, "Norvanta: no such program folder: %s\n", requested.c_str());
        return 2;
    }

    // After the application object, which sets the locale from the environment: the suite fixes
    // the number format again.
    const auto report = [](const std::string& text) { ShowErrorReport(nullptr, text); };
    bool started = false;
    Guard(report, [&] {
        UseProgramFolder({}, requested);
        SuiteStartup({}, [](const std::string&) { return QEvent::registerEventType(); });
        started = true;
    });
    if (!started)
        return 1;

    TLocationDlg window;
    // A second window on the same program folder opens beside the first, not exactly over it.
    const TWindowSlot slot(
        QStringToPath(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)),
        window.ProgramFolder());
    if (slot.Slot() > 0) {
        window.move(window.pos() + QPoint(32, 32) * slot.Slot());
        KeepOnScreen(window);
    }
    // The Select Location dialog and the desktop module are made ready once the window has been
    // painted on the screen, before the user can act: the window shows sooner. A Test pressed
    // before then makes the dialog, a sound or a launch loads the module.
    AfterFirstPaint(window, [&window] {
        if (!window.SelectLocationForm())
            Guard([&](const std::string& text) { ShowErrorReport(&window, text); },
                  [&] {
                      auto* form = new TSelectLocationForm(&window);
                      form->SetErrorReport(
                          [&window](const std::string& text) { ShowErrorReport(&window, text); });
                      window.SetSelectLocationForm(form);
                  });
        // Without the module the program goes on, silent and unable to launch or mail: each
        // launch reports why.
        if (!DesktopModule().Load())
            std::fprintf(stderr, "Norvanta: %s\n", DesktopModule().Error().c_str());
    });
    window.show();
    return QApplication::exec();
}
