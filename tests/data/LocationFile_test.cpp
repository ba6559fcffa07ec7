// Location database files: creating, counting whole records, reading by index, in ranges and in
// sequence, buffered appends, several openers at once, and the error numbers.
#include "TempHome.h"
#include "base/Errors.h"
#include "data/LocationFile.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace norvanta;

namespace {

TLocationRecord Record(int i) {
    TLocationRecord r;
    r.RegionNumber = i % 7;
    r.SubRegionNumber = i;
    r.PlaceName = "Place " + std::to_string(i);
    r.Latitude = static_cast<float>(i) / 4;
    r.DryBulbRange = static_cast<float>(-i);
    return r;
}

int ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EInOutError& e) {
        return e.ErrorCode();
    }
    return 0;
}

class LocationFileTest : public ::testing::Test {
protected:
    TempHome FHome;
    std::string FPath = FHome.Path("+All.wdb");

    void WriteRecords(int count) {
        TLocationFile file = TLocationFile::Create(FPath);
        for (int i = 0; i < count; ++i)
            file.Append(Record(i));
        file.Close();
    }
};

TEST_F(LocationFileTest, AppendThenReadEveryWay) {
    const int n = 10000; // more than one buffer
    WriteRecords(n);
    EXPECT_EQ(std::filesystem::file_size(FPath), 84u * n);
    TLocationFile file = TLocationFile::Open(FPath);
    EXPECT_FALSE(file.ReadOnly());
    ASSERT_EQ(file.Count(), n);
    EXPECT_EQ(file.Read(0), Record(0));
    EXPECT_EQ(file.Read(n - 1), Record(n - 1));
    EXPECT_EQ(file.Read(4567), Record(4567));
    std::vector<TLocationRecord> all = file.ReadAll();
    ASSERT_EQ(all.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(all[i], Record(i)) << i;
    std::vector<TLocationRecord> range = file.ReadRange(4095, 3);
    ASSERT_EQ(range.size(), 3u);
    EXPECT_EQ(range[2], Record(4097));
    EXPECT_TRUE(file.ReadRange(n, 0).empty());
    TLocationRecord r;
    int seen = 0;
    while (file.ReadNext(r))
        ASSERT_EQ(r, Record(seen++));
    EXPECT_EQ(seen, n);
    file.Seek(n - 2);
    ASSERT_TRUE(file.ReadNext(r));
    EXPECT_EQ(r, Record(n - 2));
}

TEST_F(LocationFileTest, ShortTailIsNeverRead) {
    WriteRecords(2);
    std::filesystem::resize_file(FPath, 170);
    TLocationFile file = TLocationFile::Open(FPath);
    EXPECT_EQ(file.Count(), 2);
    EXPECT_EQ(file.ReadAll().size(), 2u);
    EXPECT_EQ(ErrorOf([&] { file.Read(2); }), 100);
    TLocationRecord r;
    int seen = 0;
    while (file.ReadNext(r))
        ++seen;
    EXPECT_EQ(seen, 2);
    // Records as stored: whole ones only, as many as there are from the first asked for.
    std::vector<unsigned char> bytes(4 * 84, 0xEE);
    EXPECT_EQ(file.ReadEncoded(1, 4, bytes.data()), 1);
    EXPECT_EQ(DecodeLocationRecord(bytes.data()), Record(1));
    EXPECT_EQ(file.ReadEncoded(0, 2, bytes.data()), 2);
    EXPECT_EQ(DecodeLocationRecord(bytes.data() + 84), Record(1));
    EXPECT_EQ(file.ReadEncoded(2, 1, bytes.data()), 0);
    EXPECT_EQ(file.ReadEncoded(7, 1, bytes.data()), 0);
    EXPECT_EQ(ErrorOf([&] { file.ReadEncoded(-1, 1, bytes.data()); }), 131);
    // An append goes over the tail, so the records stay in step with their offsets.
    file.Append(Record(2));
    EXPECT_EQ(file.Count(), 3);
    EXPECT_EQ(std::filesystem::file_size(FPath), 252u);
    EXPECT_EQ(file.Read(2), Record(2));
}

TEST_F(LocationFileTest, ReadErrors) {
    WriteRecords(3);
    TLocationFile file = TLocationFile::Open(FPath);
    EXPECT_EQ(ErrorOf([&] { file.Read(3); }), 100);
    EXPECT_EQ(ErrorOf([&] { file.Read(-1); }), 131);
    EXPECT_EQ(ErrorOf([&] { file.ReadRange(2, 2); }), 100);
    EXPECT_EQ(ErrorOf([&] { file.Seek(-1); }), 131);
    EXPECT_EQ(ErrorOf([&] { TLocationFile::Open(FHome.Path("missing.wdb")); }), 2);
    EXPECT_EQ(ErrorOf([&] { TLocationFile::Open(FHome.Path("no/folder/x.wdb")); }), 3);
    EXPECT_EQ(ErrorOf([&] { TLocationFile::Create(FHome.Path("no/folder/x.wdb")); }), 3);
    EXPECT_EQ(ErrorOf([&] { TLocationFile::Open(FHome.Root().string()); }), 5);
    file.Close();
    EXPECT_EQ(ErrorOf([&] { file.Count(); }), 103);
}

TEST_F(LocationFileTest, CreateCutsAnExistingFile) {
    WriteRecords(5);
    TLocationFile file = TLocationFile::Create(FPath);
    EXPECT_EQ(file.Count(), 0);
    EXPECT_EQ(std::filesystem::file_size(FPath), 0u);
}

// Whichever way the new file ends (closed, read, or dropped on the way out of a failure) it holds
// exactly the records appended to it, never an older file's records after them.
TEST_F(LocationFileTest, CreatedFileHoldsOnlyItsOwnRecordsWhateverEndsIt) {
    WriteRecords(5);
    {
        TLocationFile file = TLocationFile::Create(FPath);
        file.Append(Record(7));
        file.Append(Record(8));
        file.Close();
    }
    EXPECT_EQ(std::filesystem::file_size(FPath), 2 * 84u);
    EXPECT_EQ(TLocationFile::Open(FPath).ReadAll(),
              (std::vector<TLocationRecord>{Record(7), Record(8)}));

    WriteRecords(5);
    try {
        TLocationFile file = TLocationFile::Create(FPath);
        file.Append(Record(9));
        throw std::runtime_error("a bad line");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(TLocationFile::Open(FPath).ReadAll(), std::vector<TLocationRecord>{Record(9)});

    WriteRecords(5);
    TLocationFile file = TLocationFile::Create(FPath);
    const std::vector<unsigned char> none;
    file.AppendEncoded(none.data(), 0);
    TLocationRecord r;
    EXPECT_FALSE(file.ReadNext(r));
    EXPECT_EQ(std::filesystem::file_size(FPath), 0u);
}

TEST_F(LocationFileTest, AppendsAreSeenByReadsOfTheSameFile) {
    TLocationFile file = TLocationFile::Create(FPath);
    file.Append(Record(0));
    file.Append(Record(1));
    EXPECT_EQ(file.Count(), 2);
    EXPECT_EQ(file.Read(1), Record(1));
    file.Append(Record(2));
    TLocationRecord r;
    file.Seek(2);
    ASSERT_TRUE(file.ReadNext(r));
    EXPECT_EQ(r, Record(2));
}

TEST_F(LocationFileTest, SeveralOpenersAtOnce) {
    TLocationFile writer = TLocationFile::Create(FPath);
    TLocationFile reader = TLocationFile::Open(FPath);
    TLocationFile other = TLocationFile::Open(FPath);
    writer.Append(Record(0));
    writer.Flush();
    EXPECT_EQ(reader.Count(), 1);
    EXPECT_EQ(other.Read(0), Record(0));
    writer.Append(Record(1));
    writer.Close();
    EXPECT_EQ(reader.ReadAll().size(), 2u);
}

TEST_F(LocationFileTest, DestructorWritesPendingRecords) {
    {
        TLocationFile file = TLocationFile::Create(FPath);
        file.Append(Record(0));
    }
    EXPECT_EQ(std::filesystem::file_size(FPath), 84u);
}

TEST_F(LocationFileTest, ReadOnlyFallback) {
    WriteRecords(1);
    ::chmod(FPath.c_str(), 0444);
    std::string path = FPath;
    if (::geteuid() == 0) {
        // Root may write any ordinary file; the kernel's notes refuse even root.
        path = "/sys/kernel/notes";
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "no file that refuses writing here";
    }
    TLocationFile file = TLocationFile::Open(path);
    EXPECT_TRUE(file.ReadOnly());
    if (path == FPath) {
        EXPECT_EQ(file.Read(0), Record(0));
    }
    EXPECT_EQ(ErrorOf([&] { file.Append(Record(1)); }), 5);
}

// What only reads a database holds it open for reading only, even where writing is allowed.
TEST_F(LocationFileTest, OpenReadOnlyNeverWrites) {
    WriteRecords(2);
    TLocationFile file = TLocationFile::OpenReadOnly(FPath);
    EXPECT_TRUE(file.ReadOnly());
    EXPECT_EQ(file.ReadAll(), (std::vector<TLocationRecord>{Record(0), Record(1)}));
    EXPECT_EQ(ErrorOf([&] { file.Append(Record(2)); }), 5);
    EXPECT_EQ(ErrorOf([&] { TLocationFile::OpenReadOnly(FHome.Path("missing.wdb")); }), 2);
}

TEST(LocationFile, DiskFullIsReportedByClose) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP();
    TLocationFile file = TLocationFile::Create("/dev/full");
    file.Append(Record(0));
    EXPECT_EQ(ErrorOf([&] { file.Close(); }), 101);
}

TEST(LocationFile, MoveKeepsTheFileOpen) {
    TempHome home;
    TLocationFile a = TLocationFile::Create(home.Path("a.wdb"));
    a.Append(Record(0));
    TLocationFile b = std::move(a);
    b.Append(Record(1));
    EXPECT_EQ(b.Count(), 2);
    a = TLocationFile::Create(home.Path("c.wdb"));
    EXPECT_EQ(a.Count(), 0);
}

} // namespace

namespace {

// Whatever stands in the file's place, Create writes a file of its own there: a link (symbolic or
// hard) is taken off the name, never written through; a FIFO, socket or folder is refused.
TEST_F(LocationFileTest, CreateNeverWritesThroughWhatStandsInItsPlace) {
    namespace fs = std::filesystem;
    const std::string victim = FHome.Write("victim", "the user's own file");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
        int error; // 0: created anew
    };
    const Case cases[] = {
        {"symbolic link to a file", [&](const std::string& p) { fs::create_symlink(victim, p); },
         0},
        {"dangling symbolic link",
         [&](const std::string& p) { fs::create_symlink(FHome.Path("nowhere"), p); }, 0},
        {"hard link", [&](const std::string& p) { fs::create_hard_link(victim, p); }, 0},
        {"FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, 5},
        {"folder", [](const std::string& p) { fs::create_directory(p); }, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = FHome.Path(std::string("planted ") + c.name + ".wdb");
        c.plant(path);
        if (c.error) {
            EXPECT_EQ(ErrorOf([&] { TLocationFile::Create(path); }), c.error);
            EXPECT_TRUE(fs::exists(fs::symlink_status(path)));
            continue;
        }
        TLocationFile file = TLocationFile::Create(path);
        file.Append(Record(7));
        file.Close();
        EXPECT_EQ(TempHome::Read(victim), "the user's own file");
        EXPECT_FALSE(fs::exists(FHome.Path("nowhere")));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(fs::hard_link_count(path), 1u);
        EXPECT_EQ(fs::file_size(path), 84u);
    }
}

} // namespace
