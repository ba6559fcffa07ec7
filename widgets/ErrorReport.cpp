#include "widgets/ErrorReport.h"

#include "base/Errors.h"
#include "widgets/QtMessageBox.h"
#include "widgets/QtText.h"

#include <exception>

namespace norvanta {

void ShowErrorReport(QWidget* parent, const std::string& text) {
    ShowMessageBox(parent, QMessageBox::Critical, QStringLiteral("Norvanta"), Utf8ToQString(text));
}

void Guard(const TErrorReporter& report, const std::function<void()>& body) noexcept {
    std::string text;
    try {
        body();
        return;
    } catch (const Exception& e) {
        text = ErrorReportText(e);
    } catch (const std::exception& e) {
        // Messages of the standard library (allocation, file system) are plain ASCII or the
        // system's UTF-8, as the program's own messages are.
        text = ErrorReportText(e.what());
    } catch (...) {
        text = ErrorReportText("Unknown error");
    }
    try {
        if (report)
            report(text);
    } catch (...) {
        // A report that fails has nowhere left to go; the window must stay usable.
    }
}

} // namespace norvanta
