// The standard error report: every exception that leaves an event handler ends that handler and is
// shown in a message box with the error icon, the caption "Norvanta" and the exception's message
// (with the full-stop rule of ErrorReportText); the program goes on. Every window runs its handlers
// through Guard, the one place that decides what an exception's report says.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace norvanta {

// Shows one report; `text` is the finished report text (UTF-8, as exception messages are: it may
// name a path). The program shows a message box; tests record the texts instead.
using TErrorReporter = std::function<void(const std::string& text)>;

// A modal critical message box over `parent` (may be null) with the caption "Norvanta" and `text`.
void ShowErrorReport(QWidget* parent, const std::string& text);

// Runs `body` and hands the report of any exception that leaves it to `report`: ErrorReportText
// of its message, with its context (file, line) on a second line where the exception has one. Never
// raises, so no exception can reach Qt's event loop; an exception raised by `report` itself is
// dropped.
void Guard(const TErrorReporter& report, const std::function<void()>& body) noexcept;

} // namespace norvanta
