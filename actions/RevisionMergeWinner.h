// The rule that settles a place of a merge that revisions change: which line is taken, or
// whether the place is a conflict to be named.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace norvanta {

// The side of a conflict that wins when --prefer names the master's.
inline constexpr const char* kPreferMaster = "master";

enum class TMergeVerdict {
    Revision, // a revision's line replaces the master's (or is added)
    Master,   // the master's line stays
    Conflict, // nothing settles the place: it is named and nothing is written
};

struct TMergeChoice {
    TMergeVerdict Verdict = TMergeVerdict::Conflict;
    size_t Line = 0; // for Revision: which of the place's changed lines, counted from 0
};

// `revisions` names the revision of each of the place's changed lines, in the order they were
// read (a revision may give several); `agree`: those lines hold the same values; `makerChanged`:
// with a base, the master's place is no longer the base's (changed, added or removed);
// `prefer`: the revision, or kPreferMaster, that wins a conflict (empty: none).
// Lines that agree give their first, unless the maker changed the place too. Lines that disagree
// give the first line of the preferred revision, or a conflict. A place that the maker changed
// too keeps the master's line when the master is preferred, takes that line when it is the
// preferred revision's, and is a conflict otherwise.
TMergeChoice ChooseWinner(const std::vector<std::string_view>& revisions, bool agree,
                          bool makerChanged, std::string_view prefer);

} // namespace norvanta
