#include "app/ErrorReport.h"

#include "data/Ansi.h"
#include "data/Errors.h"
#include "suite/QtMessageBox.h"
#include "suite/QtText.h"

#include <exception>

namespace norvanta {

void ShowErrorReport(QWidget* parent, const std::string& text) {
    ShowMessageBox(parent, QMessageBox::Critical, QStringLiteral("Norvanta"), AnsiToQString(text));
}

void Guard(const TErrorReporter& report, const std::function<void()>& body) noexcept {
    std::string message;
    try {
        body();
        return;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        // Messages of the standard library (allocation, file system) are plain ASCII or the
        // system's UTF-8, never program text.
        message = Utf8ToAnsi(e.what());
    } catch (...) {
        message = "Unknown error";
    }
    try {
        if (report)
            report(ErrorReportText(message));
    } catch (...) {
        // A report that fails has nowhere left to go; the window must stay usable.
    }
}

} // namespace norvanta
