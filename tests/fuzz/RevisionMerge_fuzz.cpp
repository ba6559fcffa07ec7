// Arbitrary bytes as a user's revision and the region index that came with it (split at the first
// NUL), merged in a dry run into a small master: only the program's own errors may come out, and
// a merge that goes through takes no place with a control character or an impossible value.
#include "actions/RevisionMerge.h"
#include "data/FieldChecks.h"
#include "data/SourceLine.h"

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace norvanta;

namespace {

void Write(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
}

// A folder of its own for the master and the revision, made once.
const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/norvanta-merge-fuzz-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        const std::string made = std::string(pattern) + "/";
        Write(made + "Norvanta.csv", "1,1,Oslo,59.91,10.75,1,94,26.5,18.2,-19.8,4.6,33,-24,9.5\r\n"
                                     "2,1,Uppsala,59.86,17.64,1,25,26,18,-17,4,31,-23,9\r\n");
        Write(made + "Regions.idx", "[+All]\r\nNorway=1\r\nSweden=2\r\n[Norway]\r\n+All=0\r\n"
                                    "East=1\r\n[Sweden]\r\n+All=0\r\nSvealand=1\r\n");
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t nul = bytes.find('\0');
    const std::string& folder = Folder();
    Write(folder + "MyLocations.csv", bytes.substr(0, nul));
    Write(folder + "MyRegions.idx",
          nul == std::string_view::npos ? std::string_view() : bytes.substr(nul + 1));
    TMergeSettings settings;
    settings.ProgramFolder = folder;
    settings.Revisions = {folder + "MyLocations.csv"};
    settings.DryRun = true;
    try {
        const TMergeResult result = MergeRevisions(settings);
        if (result.Written)
            std::abort(); // a dry run writes nothing
        // Every line a merge takes passes the checks of outside input.
        TStrings fields;
        size_t start = 0;
        const std::string& text = result.DryRunText;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            const std::string_view line = std::string_view(text).substr(start, end - start);
            start = end == std::string::npos ? text.size() : end + 1;
            if (line.substr(0, 2) != "+ ")
                continue;
            SplitFields(std::string(line.substr(2)), ',', fields);
            TLocationRecord record;
            FieldsToRecord(fields, record);
            if (!RecordFault(record).empty())
                std::abort();
        }
    } catch (const Exception&) {
    }
    return 0;
}
