/*
 * Checks how Guard turns what a handler throws into text for a report callback. The first test
 * runs a table of bodies and compares the texts the callback collected. The second lets the
 * callback itself throw, then leaves it empty, and expects that no exception leaves Guard either
 * way.
 */
#include "widgets/ErrorReport.h"

#include "base/Errors.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace norvanta;

namespace {

EFOpenError WithContext(const std::string& message, const std::string& context) {
    EFOpenError e(message);
    e.SetContext(context);
    return e;
}

} // namespace

// Whatever a handler raises ends as one report; nothing passes on towards the event loop.
TEST(Guard, ReportsWhateverTheHandlerRaises) {
    struct Case {
        const char* name;
        std::function<void()> body;
        std::vector<std::string> reports;
    } cases[] = {
        {"nothing raised", [] {}, {}},
        {"a message of ours, with the file it concerns",
         [] { throw WithContext("File not found", "/data/Regions.idx"); },
         {"File not found.\n/data/Regions.idx"}},
        {"a message that already ends its sentence",
         [] { throw EConvertError("Bad value!"); },
         {"Bad value!"}},
        {"the standard library's",
         [] { throw std::runtime_error("filesystem error: no space"); },
         {"filesystem error: no space."}},
        {"no exception class at all", [] { throw 42; }, {"Unknown error."}},
        {"a text, not an exception", [] { throw "text"; }, {"Unknown error."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Collecting into a vector instead of one string lets the comparison also catch a failure
        // reported twice, or a report for a body that raised nothing.
        std::vector<std::string> reports;
        Guard([&](const std::string& text) { reports.push_back(text); }, c.body);
        EXPECT_EQ(reports, c.reports);
    }
}

TEST(Guard, AReportThatFailsOrIsMissingStopsThere) {
    // Without this flag the test would also pass if Guard never called the body.
    bool ran = false;
    EXPECT_NO_THROW(Guard([](const std::string&) { throw std::runtime_error("no screen"); },
                          [&] {
                              ran = true;
                              throw 1;
                          }));
    EXPECT_TRUE(ran);
    // The callback is empty here, so calling it unchecked would raise an exception of its own.
    EXPECT_NO_THROW(Guard({}, [] { throw EFCreateError("Disk full"); }));
}
