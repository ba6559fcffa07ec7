/*
 * Picks a line among the revisions' first, then lets a change by the maker confirm or overturn
 * that pick.
 */
#include "actions/RevisionMergeWinner.h"

namespace norvanta {

TMergeChoice ChooseWinner(const std::vector<std::string_view>& revisions, bool agree,
                          bool makerChanged, std::string_view prefer) {
    const TMergeChoice conflict{TMergeVerdict::Conflict, 0};
    if (revisions.empty())
        return conflict;
    TMergeChoice choice{TMergeVerdict::Revision, 0};
    if (!agree) {
        // For lines from A, B, B with B preferred, the search stops at 1, the first of B's lines.
        size_t line = 0;
        while (line < revisions.size() && revisions[line] != prefer)
            ++line;
        if (line == revisions.size())
            return conflict;
        choice.Line = line;
    }
    if (makerChanged) {
        if (prefer == kPreferMaster)
            return {TMergeVerdict::Master, 0};
        if (revisions[choice.Line] != prefer)
            return conflict;
    }
    return choice;
}

} // namespace norvanta
