// The program's entry: the suite start-up, the main window, the Select Location dialog (hidden),
// then the event loop until the main window closes.
#include "app/ErrorReport.h"
#include "app/Main.h"
#include "browser/QvSelectLocation.h"
#include "data/Errors.h"
#include "suite/MakerInfo.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <exception>

using namespace norvanta;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The application name, not the display name: Qt appends a display name to every window title.
    QApplication::setApplicationName(QStringLiteral("Norvanta"));

    // After the application object, which sets the locale from the environment: the suite fixes
    // the number format again.
    const auto report = [](const std::string& text) { ShowErrorReport(nullptr, text); };
    bool started = false;
    Guard(report, [&] {
        SuiteStartup({}, [](const std::string&) { return QEvent::registerEventType(); });
        started = true;
    });
    if (!started)
        return 1;

    TLocationDlg window;
    window.show();
    // The Select Location dialog is made hidden right after the window has gone to the screen,
    // in the event loop's first round and so before the user can act: the window shows sooner.
    QTimer::singleShot(0, &window, [&window] {
        Guard([&](const std::string& text) { ShowErrorReport(&window, text); },
              [&] {
                  auto* form = new TSelectLocationForm(&window);
                  form->SetErrorReport(
                      [&window](const std::string& text) { ShowErrorReport(&window, text); });
                  window.SetSelectLocationForm(form);
              });
    });
    return QApplication::exec();
}
