#include "actions/SourceCheck.h"

#include "actions/PlaceWarnings.h"

#include "data/NeighbourCheck.h"

#include "base/Ansi.h"
#include "base/Errors.h"
#include "base/HugePages.h"
#include "base/LineSplitter.h"
#include "base/NumberText.h"
#include "base/Strings.h"
#include "data/FieldChecks.h"
#include "data/LocationRecord.h"
#include "data/PlaceSet.h"
#include "data/SourceLine.h"
#include "data/WeatherText.h"
#include "platform/SaveFile.h"
#include "suite/RegionIndex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <exception>
#include <future>
#include <malloc.h>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace norvanta {

namespace {

constexpr const char* kFieldNames[] = {
    "latitude",         "longitude",        "time zone",           "altitude",
    "cooling dry bulb", "cooling wet bulb", "heating temperature", "wind speed",
    "maximum dry bulb", "minimum dry bulb", "dry-bulb range"};

enum {
    fLatitude,
    fLongitude,
    fTimeZone,
    fAltitude,
    fCoolingDryBulb,
    fCoolingWetBulb,
    fHeating,
    fWindSpeed,
    fMaxDryBulb,
    fMinDryBulb,
    fDryBulbRange
};

constexpr TLimit kLimits[] = {
    {TLimitKind::Range, fLatitude, -1, -90, 90, "off globe"},
    {TLimitKind::Range, fLongitude, -1, -180, 180, "off globe"},
    {TLimitKind::Range, fTimeZone, -1, -12, 14, "no zone"},
    {TLimitKind::Step, fTimeZone, -1, 0.25, 0, "quarter hours"},
    {TLimitKind::Range, fAltitude, -1, -450, 9000, "land range"},
    {TLimitKind::NotAbove, fCoolingWetBulb, fCoolingDryBulb, 0, 0, "saturation"},
    {TLimitKind::NotAbove, fHeating, fCoolingDryBulb, 0, 0, "seasons swapped"},
    // The design values and the mean extremes come from different years, so a design value may
    // pass its extreme by a few kelvin (the real tables show up to 2.9 K); far apart, one of the
    // two is wrong (a lost minus sign, a value 10 K off).
    {TLimitKind::NotAbove, fCoolingDryBulb, fMaxDryBulb, 0, 3, "beyond extreme"},
    {TLimitKind::NotAbove, fMaxDryBulb, fCoolingDryBulb, 0, 11, "extreme gap"},
    {TLimitKind::NotAbove, fMinDryBulb, fHeating, 0, 4, "beyond extreme"},
    {TLimitKind::NotAbove, fHeating, fMinDryBulb, 0, 10, "extreme gap"},
    {TLimitKind::RangeAboveLow, fDryBulbRange, -1, 0, 40, "daily swing"},
    {TLimitKind::Range, fWindSpeed, -1, 0, 60, "beyond storms"},
    {TLimitKind::NameLength, -1, -1, 0, kPlaceNameMax, "gets cut"},
    {TLimitKind::NameCharacters, -1, -1, 0, 0, "not text"},
    // The build lists the index's sections through a buffer of this size; what does not fit is
    // never built (see TIniFile::ReadSections).
    {TLimitKind::SectionList, -1, -1, 0, 16384, "build limit"},
};

// A value as the record holds it, in the shortest text that tells it from its neighbours.
std::string Number(double value) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value)).ptr;
    return std::string(buffer, end);
}

float FieldValue(const TLocationRecord& r, int field) {
    const float values[] = {r.Latitude,       r.Longitude,      r.TimeZone,           r.Altitude,
                            r.CoolingDryBulb, r.CoolingWetBulb, r.HeatingTemperature, r.WindSpeed,
                            r.MaxDryBulb,     r.MinDryBulb,     r.DryBulbRange};
    return values[field];
}

// The warnings of the limits table for one converted line.
// Appends a number as Number gives it, without a text of its own.
void AppendNumber(std::string& text, double value) {
    char buffer[32];
    text.append(buffer,
                std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value)).ptr);
}

template <typename TWarn>
void CheckLimits(const TLocationRecord& r, const std::string& name, TWarn&& warn) {
    for (const TLimit& limit : kLimits) {
        const double v = limit.Field >= 0 ? FieldValue(r, limit.Field) : 0;
        // The text is made only for a warning, in one piece: most lines break no limit, and a
        // source full of warnings should cost little more than printing them.
        std::string text;
        auto what = [&](const char* verb) {
            text.reserve(112);
            text += kFieldNames[limit.Field];
            text += ' ';
            AppendNumber(text, v);
            text += verb;
        };
        auto reason = [&] {
            text += " (";
            text += limit.Reason;
            text += ')';
        };
        switch (limit.Kind) {
        case TLimitKind::Range:
        case TLimitKind::RangeAboveLow: {
            const bool low = limit.Kind == TLimitKind::Range ? v < limit.Low : v <= limit.Low;
            if (!low && v <= limit.High)
                break;
            if (limit.Kind == TLimitKind::Range) {
                what(" is outside ");
                AppendNumber(text, limit.Low);
                text += " to ";
                AppendNumber(text, limit.High);
            } else {
                what(low ? " is not above " : " is above ");
                AppendNumber(text, low ? limit.Low : limit.High);
            }
            reason();
            if (limit.Field == fLatitude && std::fabs(r.Longitude) <= 90)
                text += "; latitude and longitude look swapped";
            warn(std::move(text));
            break;
        }
        case TLimitKind::Step: {
            const double steps = v / limit.Low;
            if (std::isfinite(steps) && steps != std::nearbyint(steps)) {
                what(" is not a multiple of ");
                AppendNumber(text, limit.Low);
                reason();
                warn(std::move(text));
            }
            break;
        }
        case TLimitKind::NotAbove: {
            const double other = FieldValue(r, limit.Other);
            if (v > other + limit.High) {
                if (limit.High > 0) {
                    what(" is more than ");
                    AppendNumber(text, limit.High);
                    text += " K above ";
                } else {
                    what(" is above ");
                }
                text += kFieldNames[limit.Other];
                text += ' ';
                AppendNumber(text, other);
                reason();
                warn(std::move(text));
            }
            break;
        }
        case TLimitKind::NameLength:
            if (name.size() > limit.High) {
                text = "place name " + QuotedText(name) + " is longer than " + Number(limit.High) +
                       " characters; the database keeps " +
                       QuotedText(name.substr(0, static_cast<size_t>(limit.High)));
                reason();
                warn(std::move(text));
            }
            break;
        case TLimitKind::NameCharacters:
            if (std::string fault = ControlCharacterFault(name); !fault.empty()) {
                text = "place name " + QuotedText(name) + fault;
                reason();
                warn(std::move(text));
            }
            break;
        case TLimitKind::SectionList:
            break;
        }
    }
}

// Which regions and sub-regions the index names: a region is built when a section reads its
// number from "+All"; its sub-regions are the values of that section's entries.
struct TIndexNames {
    std::map<int32_t, std::set<int32_t>> SubRegions;
};

TIndexNames ReadIndexNames(TCustomIniFile& index) {
    TIndexNames names;
    for (const std::string& section : ReadRegionSections(index)) {
        if (AnsiSameText(section, AllRegionsSection))
            continue;
        auto& subs = names.SubRegions[ReadRegionNumber(index, section)];
        for (const std::string& entry : ReadRegionEntries(index, section))
            subs.insert(ReadEntryNumber(index, section, entry));
    }
    return names;
}

// The section headers of an index in file order with their line numbers, by the rules of the
// file-backed store: the first non-blank character is "[" and the name runs to the last "]".
void CheckSectionList(const std::string& bytes, const std::string& fileName,
                      const std::function<void(const TCheckMessage&)>& report,
                      TCheckCounts& counts) {
    double limit = 0;
    const char* reason = "";
    for (const TLimit& l : kLimits)
        if (l.Kind == TLimitKind::SectionList) {
            limit = l.High;
            reason = l.Reason;
        }
    struct THeader {
        int64_t Line;
        std::string Name;
    };
    std::vector<THeader> headers;
    int64_t line = 0;
    TLineSplitter lines(bytes);
    for (std::string_view text; lines.Next(text);) {
        ++line;
        text = TrimControl(text);
        size_t close = text.rfind(']');
        if (!text.empty() && text[0] == '[' && close != std::string_view::npos) {
            std::string_view name = TrimControl(text.substr(1, close - 1));
            if (!name.empty())
                headers.push_back({line, std::string(name)});
        }
    }
    // One byte of the buffer ends the list, one follows every name.
    size_t used = 0;
    for (size_t i = 0; i < headers.size(); ++i) {
        used += headers[i].Name.size() + 1;
        if (used + 1 > limit) {
            ++counts.Warnings;
            report({fileName, headers[i].Line, true,
                    "section " + QuotedText(AnsiToUtf8(headers[i].Name)) + " and the " +
                        std::to_string(headers.size() - i - 1) + " after it lie past the " +
                        Number(limit) +
                        " bytes of section names that the build reads; they are left out of "
                        "every build (" +
                        reason + ")"});
            return;
        }
    }
}

} // namespace

void AppendCheckMessage(std::string& out, const TCheckMessage& message, bool strict) {
    out += message.File;
    out += ':';
    char number[24];
    auto end = std::to_chars(number, number + sizeof number, message.Line).ptr;
    out.append(number, end);
    out += message.Warning && !strict ? ": warning: " : ": ";
    out += message.Text;
    out += '\n';
}

std::span<const TLimit> PlausibilityLimits() {
    return kLimits;
}

namespace {

// A run of source lines, checked on a thread of its own: everything the check says of a line but
// whether its place stood on an earlier line, which needs the lines before it and is decided as
// the batches are reported, in line order.
struct TLineBatch {
    int64_t FirstLine = 0; // the number of the first line
    std::string Text;      // the lines one after the other
    std::vector<size_t> Ends;
    // What the check found, in line order: the places that convert, with the key of each (see
    // PlaceKey) and where among the messages its duplicate warning belongs.
    std::vector<TCheckedPlace> Places;
    std::string Keys;
    std::vector<size_t> KeyEnds;
    std::vector<uint64_t> KeyHashes;
    std::vector<size_t> DuplicateAt;
    struct TMessage {
        int64_t Line;
        bool Warning;
        std::string Text;
    };
    std::vector<TMessage> Messages;

    // Empty again, keeping the room of every list for the next batch: each new batch would
    // otherwise take and first touch fresh memory.
    void Clear() {
        Text.clear();
        Ends.clear();
        Places.clear();
        Keys.clear();
        KeyEnds.clear();
        KeyHashes.clear();
        DuplicateAt.clear();
        Messages.clear();
    }
};

constexpr size_t kBatchLines = 8192;

void CheckLines(TLineBatch& batch, const TIndexNames* names) {
    TStrings fields;
    TLocationRecord record;
    std::string key;
    // Room for every line at once: a run's lists would otherwise be copied as they grow.
    const size_t lines = batch.Ends.size();
    batch.Places.reserve(lines);
    batch.Keys.reserve(lines * 24);
    batch.KeyEnds.reserve(lines);
    batch.KeyHashes.reserve(lines);
    batch.DuplicateAt.reserve(lines);
    size_t begin = 0;
    for (size_t k = 0; k < batch.Ends.size(); ++k) {
        const std::string_view line(batch.Text.data() + begin, batch.Ends[k] - begin);
        begin = batch.Ends[k];
        const int64_t number = batch.FirstLine + static_cast<int64_t>(k);
        try {
            SplitFields(line, ',', fields);
            FieldsToRecord(fields, record);
        } catch (const Exception& e) {
            batch.Messages.push_back({number, false, e.Message()});
            continue;
        }
        auto warn = [&](std::string text) {
            batch.Messages.push_back({number, true, AnsiToUtf8(text)});
        };
        CheckLimits(record, fields[2], warn);
        if (LooksLikeUtf8(line))
            warn("the line holds UTF-8 letters (" + QuotedText(fields[2]) + " reads as " +
                 QuotedText(Utf8ToAnsi(fields[2])) +
                 "): the file looks saved as UTF-8, and the database would hold mangled names "
                 "(save it as Windows-1252)");
        PlaceKey(record.RegionNumber, record.SubRegionNumber, record.PlaceName, key);
        batch.Keys += key;
        batch.KeyEnds.push_back(batch.Keys.size());
        batch.KeyHashes.push_back(TPlaceSet::Hash(key));
        batch.DuplicateAt.push_back(batch.Messages.size());
        if (names) {
            auto region = names->SubRegions.find(record.RegionNumber);
            if (region == names->SubRegions.end())
                warn("region " + std::to_string(record.RegionNumber) +
                     " is named by no section of "
                     "Regions.idx: the place would only be in +All.wdb (unknown region)");
            else if (!region->second.count(record.SubRegionNumber))
                warn("sub-region " + std::to_string(record.SubRegionNumber) + " of region " +
                     std::to_string(record.RegionNumber) +
                     " is not named in "
                     "Regions.idx: the place would be in no sub-region list (unknown sub-region)");
        }
        batch.Places.push_back({number, std::move(record)});
    }
}

} // namespace

TCheckCounts CheckSource(TSourceReader& reader, const std::string& fileName,
                         const std::string* regionIndex, const std::string& indexFileName,
                         const std::function<void(const TCheckMessage&)>& report) {
    TCheckCounts counts;
    std::unique_ptr<TMemIniFile> index;
    TIndexNames names;
    if (regionIndex) {
        index = TMemIniFile::FromBytes(indexFileName, *regionIndex);
        names = ReadIndexNames(*index);
    }
    // The first line of each place, by region, sub-region and name (case ignored, as the
    // program compares names).
    TPlacePositions seen; // positions in `places`, then in the batch being taken
    TCheckedPlaces places;
    std::string earlierKey;
    // Reports a checked batch: its messages, with the duplicates found now in their places.
    const auto take = [&](TLineBatch& batch) {
        if (batch.FirstLine == 1 && batch.Ends.size() == kBatchLines && reader.Size() > 0) {
            // Room for the whole source at the first batch's bytes per line.
            const double lines = static_cast<double>(reader.Size()) * 1.1 *
                                 static_cast<double>(kBatchLines) /
                                 static_cast<double>(batch.Text.size() + kBatchLines);
            const auto most = static_cast<size_t>(std::min(lines, double(1 << 26)));
            seen.Reserve(most);
            places.Reserve(most);
        }
        const auto say = [&](TLineBatch::TMessage& m) {
            ++(m.Warning ? counts.Warnings : counts.Errors);
            report({fileName, m.Line, m.Warning, std::move(m.Text)});
        };
        size_t next = 0, keyBegin = 0;
        // Each lookup of the place set reads memory at random; it is announced some places
        // ahead, so that its memory is on its way.
        constexpr size_t kAhead = 8;
        for (size_t p = 0; p < std::min(kAhead, batch.Places.size()); ++p)
            seen.Expect(batch.KeyHashes[p]);
        for (size_t p = 0; p < batch.Places.size(); ++p) {
            if (p + kAhead < batch.Places.size())
                seen.Expect(batch.KeyHashes[p + kAhead]);
            for (; next < batch.DuplicateAt[p]; ++next)
                say(batch.Messages[next]);
            const TCheckedPlace& place = batch.Places[p];
            const std::string_view key(batch.Keys.data() + keyBegin, batch.KeyEnds[p] - keyBegin);
            keyBegin = batch.KeyEnds[p];
            const TLocationRecord& record = place.Record;
            // A position below places.Size() is of an earlier batch, else of this one.
            const auto sameKey = [&](size_t position) {
                if (position < places.Size()) {
                    const TCheckedPlaces::TPlace& earlier = places[position];
                    PlaceKey(earlier.RegionNumber, earlier.SubRegionNumber, places.Name(position),
                             earlierKey);
                } else {
                    const TLocationRecord& earlier = batch.Places[position - places.Size()].Record;
                    PlaceKey(earlier.RegionNumber, earlier.SubRegionNumber, earlier.PlaceName,
                             earlierKey);
                }
                return earlierKey == key;
            };
            const size_t firstAt =
                seen.FirstPosition(batch.KeyHashes[p], places.Size() + p, sameKey);
            if (const int64_t first = firstAt < places.Size()
                                          ? places[firstAt].Line
                                          : batch.Places[firstAt - places.Size()].Line;
                first != place.Line) {
                TLineBatch::TMessage duplicate{
                    place.Line, true,
                    AnsiToUtf8("place " + QuotedText(TrimControl(record.PlaceName)) +
                               " stands twice in region " + std::to_string(record.RegionNumber) +
                               ", sub-region " + std::to_string(record.SubRegionNumber) +
                               " (first on line " + std::to_string(first) + ") (duplicate)")};
                say(duplicate);
            }
        }
        for (; next < batch.Messages.size(); ++next)
            say(batch.Messages[next]);
        for (const TCheckedPlace& place : batch.Places)
            places.Add(place.Line, place.Record);
    };
    // The batches on their way, oldest first; a batch outlives the thread that checks it.
    struct TPending {
        std::unique_ptr<TLineBatch> Batch;
        std::future<void> Checked;
    };
    std::deque<TPending> pending;
    std::vector<std::unique_ptr<TLineBatch>> spare; // taken, to be filled again
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    const TIndexNames* known = index ? &names : nullptr;
    const auto takeOldest = [&] {
        TPending oldest = std::move(pending.front());
        pending.pop_front();
        oldest.Checked.get();
        take(*oldest.Batch);
        oldest.Batch->Clear();
        spare.push_back(std::move(oldest.Batch));
    };
    std::string line;
    // A failure to read ends the reading; the lines read before it are still checked and
    // reported, and then the failure is raised.
    std::exception_ptr failure;
    size_t textBytes = 0; // of the longest run so far
    for (bool more = true; more;) {
        std::unique_ptr<TLineBatch> batch;
        if (spare.empty()) {
            batch = std::make_unique<TLineBatch>();
        } else {
            batch = std::move(spare.back());
            spare.pop_back();
        }
        batch->FirstLine = counts.Lines + 1;
        batch->Text.reserve(textBytes);
        batch->Ends.reserve(kBatchLines);
        try {
            while (batch->Ends.size() < kBatchLines && (more = reader.ReadLine(line))) {
                batch->Text += line;
                batch->Ends.push_back(batch->Text.size());
            }
        } catch (...) {
            failure = std::current_exception();
            more = false;
        }
        counts.Lines += static_cast<int64_t>(batch->Ends.size());
        textBytes = std::max(textBytes, batch->Text.size());
        if (batch->Ends.empty())
            break;
        TLineBatch& checked = *batch;
        pending.push_back({std::move(batch),
                           std::async(std::launch::async, CheckLines, std::ref(checked), known)});
        if (pending.size() > threads)
            takeOldest();
    }
    while (!pending.empty())
        takeOldest();
    if (failure)
        std::rethrow_exception(failure);
    // The duplicate set, and what the threads of the line check kept of their memory, go back
    // to the system before the comparison takes its own.
    seen = TPlacePositions();
    spare.clear();
    malloc_trim(0);
    CheckNeighbours(std::move(places), [&](int64_t line, std::string text) {
        ++counts.Warnings;
        report({fileName, line, true, AnsiToUtf8(text)});
    });
    if (regionIndex)
        CheckSectionList(*regionIndex, indexFileName, report, counts);
    return counts;
}

int64_t PlacesThatLookWrong(const std::string& programFolder) {
    return static_cast<int64_t>(PlaceWarnings(programFolder).size());
}

std::string LookWrongStatus(int64_t places) {
    if (places <= 0)
        return "";
    return "; " + std::to_string(places) +
           (places == 1 ? " place looks wrong" : " places look wrong") +
           ": norvanta-db check lists them";
}

} // namespace norvanta
