// Copies of the embedded database before many deletions, at the day's first
// start and on demand, with the real driver on a real zor.mdb.
#include "data/store/database_backup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <numeric>

#include "app/data_source_connection.h"
#include "data/store/student_save.h"
#include "data/store/transaction.h"
#include "data/store/views.h"
#include "support/odbc_sandbox.h"
#include "support/store_fixture.h"
#include "support/student_row.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

class DatabaseBackupTest : public test::OdbcSandboxTest {
  protected:
    // Without the copy the start made (backupAtFirstStartOfDay).
    void SetUp() override {
        OdbcSandboxTest::SetUp();
        fs::remove_all(folder());
    }
    fs::path folder() const { return sandbox->dir() / "zor-backup"; }

    void store(int count) {
        DataView v(viewD3());
        v.setTransObject(db());
        for (int n = 0; n < count; ++n) v.rows().appendRows({test::numberedStudent(n)});
        ASSERT_EQ(v.update(), 1) << db().SQLErrText;
    }
    std::vector<std::string> storedIds(Transaction& t) {
        DataView list(viewD1());
        list.setTransObject(t);
        EXPECT_GE(list.retrieve(), 0) << t.SQLErrText;
        std::vector<std::string> ids;
        for (std::size_t r = 0; r < list.rows().rowCount(); ++r)
            ids.emplace_back(list.rows().get(r, col::kPeopleId).value_or(""));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The entry rows after "查询全部", then `deleted` of them deleted.
    void fetchAndDelete(DataView& entry, std::size_t deleted) {
        entry.setTransObject(db());
        ASSERT_GE(entry.retrieve(), 0) << db().SQLErrText;
        std::vector<std::size_t> rows(deleted);
        std::iota(rows.begin(), rows.end(), std::size_t(0));
        entry.rows().deleteRows(rows);
    }
    std::vector<fs::path> copies() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec))
            out.push_back(it->path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The copy made before the save that empties the table holds every student:
// put over zor.mdb, it brings them all back.
TEST_F(DatabaseBackupTest, TheCopyBeforeDeletingEveryRowRestoresThem) {
    store(12);
    const std::vector<std::string> before = storedIds(db());
    DataView entry(viewD3());
    fetchAndDelete(entry, 12);
    const StoreResult saved = storeEntryRows(entry, db());
    ASSERT_TRUE(saved.ok) << saved.reason;
    EXPECT_TRUE(storedIds(db()).empty());
    ASSERT_EQ(copies().size(), 1u);

    db().disconnect();
    fs::copy_file(folder() / copies().front(), sandbox->databasePath(),
                  fs::copy_options::overwrite_existing);
    ASSERT_TRUE(connectDataSource(db())) << db().SQLErrText;
    EXPECT_EQ(storedIds(db()), before);
}

TEST_F(DatabaseBackupTest, OnlyTenOrMoreStoredDeletionsAreCopiedFirst) {
    struct Case {
        std::size_t deleted;
        std::size_t copies;
    };
    store(25);
    std::size_t made = 0;
    for (const Case c : {Case{0, 0}, Case{9, 0}, Case{10, 1}, Case{11, 1}}) {
        SCOPED_TRACE(c.deleted);
        DataView entry(viewD3());
        fetchAndDelete(entry, c.deleted);
        // New rows are no stored rows: deleting them needs no copy.
        for (int n = 0; n < 12; ++n) entry.rows().appendRows({test::numberedStudent(100 + n)});
        const StoreResult saved = writeEntryRows(entry, db());
        ASSERT_TRUE(saved.ok) << saved.reason;
        made += c.copies;
        EXPECT_EQ(copies().size(), made);
        // Undo: the rows come back for the next case.
        DataView again(viewD3());
        again.setTransObject(db());
        ASSERT_GE(db().execute(R"(DELETE FROM "表1")"), 0);
        for (int n = 0; n < 25; ++n) again.rows().appendRows({test::numberedStudent(n)});
        ASSERT_EQ(again.update(), 1) << db().SQLErrText;
    }
}

// A copy that cannot be made stops the deletion, and only a deletion.
TEST_F(DatabaseBackupTest, AFailedCopyStopsTheDeletionButNoOtherSave) {
    store(10);
    std::ofstream(folder()) << "a file where the folder should be";
    DataView entry(viewD3());
    fetchAndDelete(entry, 10);
    const StoreResult refused = writeEntryRows(entry, db());
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.reason.find("备份失败，因此未删除任何数据"), std::string::npos)
        << refused.reason;
    EXPECT_NE(refused.reason.find(folder().string()), std::string::npos) << refused.reason;
    EXPECT_EQ(storedIds(db()).size(), 10u);
    EXPECT_EQ(entry.rows().deletedCount(), 10u);

    DataView fresh(viewD3());
    fresh.setTransObject(db());
    fresh.rows().appendRows({test::numberedStudent(50)});
    const StoreResult saved = storeEntryRows(fresh, db());
    EXPECT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(storedIds(db()).size(), 11u);
}

// A copy that does not read back as the database (pages damaged on their way
// to the disk, or another database's students) is removed, and the deletion
// waits for one that does.
TEST_F(DatabaseBackupTest, ACopyThatDoesNotReadBackIsRemovedAndStopsTheDeletion) {
    store(10);
    const fs::path elsewhere = sandbox->dir() / "earlier";
    fs::create_directory(elsewhere);
    const BackupResult tenStudents = backupDatabase(db(), elsewhere);
    ASSERT_TRUE(tenStudents.ok) << tenStudents.error;
    DataView eleventh(viewD3());
    eleventh.setTransObject(db());
    eleventh.rows().appendRows({test::numberedStudent(10)});
    ASSERT_TRUE(storeEntryRows(eleventh, db()).ok);

    struct Case {
        const char* fault;
        std::function<void(const fs::path&)> damage;
        const char* told;
    };
    const Case cases[] = {
        {"every page after the first overwritten",
         [](const fs::path& copy) {
             const auto size = fs::file_size(copy);
             ASSERT_GT(size, 4096u);
             std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(4096);
             file << std::string(size - 4096, '\xA5');
         },
         "读回时不完整"},
        {"a copy of ten students in its place",
         [&](const fs::path& copy) {
             fs::copy_file(tenStudents.made, copy, fs::copy_options::overwrite_existing);
         },
         "中的学生人数与数据库不同"},
    };
    struct HookRemoved {
        ~HookRemoved() { setCopyWrittenHook({}); }
    } removed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        bool damaged = false;
        setCopyWrittenHook([&](const fs::path& copy) {
            c.damage(copy);
            damaged = true;
        });
        DataView entry(viewD3());
        fetchAndDelete(entry, 10);
        const StoreResult refused = writeEntryRows(entry, db());
        EXPECT_TRUE(damaged);
        EXPECT_FALSE(refused.ok);
        EXPECT_NE(refused.reason.find("备份失败，因此未删除任何数据"), std::string::npos)
            << refused.reason;
        EXPECT_NE(refused.reason.find(c.told), std::string::npos) << refused.reason;
        EXPECT_EQ(storedIds(db()).size(), 11u);
        EXPECT_EQ(entry.rows().deletedCount(), 10u);
        ASSERT_TRUE(fs::is_directory(folder()));
        EXPECT_TRUE(copies().empty()) << copies().front();
    }
}

TEST_F(DatabaseBackupTest, TheFolderKeepsTheNewestTwentyCopiesBesidesTheNewOneAndNothingElse) {
    fs::create_directory(folder());
    std::vector<std::string> old;
    for (int n = 10; n < 35; ++n) old.push_back("zor-20200101-0000" + std::to_string(n) + ".mdb");
    const std::vector<std::string> others = {"notes.txt", "zor-latest.mdb", "zor-2020.mdb"};
    for (const auto& name : old) std::ofstream(folder() / name) << "old";
    for (const auto& name : others) std::ofstream(folder() / name) << "mine";

    const BackupResult r = backupDatabase(db());
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<fs::path> expected(old.end() - 20, old.end());
    expected.push_back(r.made.filename());
    for (const auto& name : others) expected.emplace_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(copies(), expected);
    EXPECT_EQ(r.made.parent_path(), folder());
}

// Copies named later than now (a clock once set ahead, copies brought from
// another desk) are told by their own time: the copy just made stays, and so
// do the newest 20 besides it, whatever their names.
TEST_F(DatabaseBackupTest, CopiesNamedInTheFutureNeverPushOutTheNewOne) {
    fs::create_directory(folder());
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::vector<fs::path> future;
    for (int n = 10; n < 35; ++n) {
        future.push_back(folder() / ("zor-20991231-0000" + std::to_string(n) + ".mdb"));
        std::ofstream(future.back()) << "from a clock set ahead";
        // The older names are the newer files: the time decides, not the name.
        fs::last_write_time(future.back(), hourAgo - std::chrono::minutes(n));
    }
    store(12);
    DataView entry(viewD3());
    fetchAndDelete(entry, 12);
    const StoreResult deleted = writeEntryRows(entry, db());
    ASSERT_TRUE(deleted.ok) << deleted.reason;
    std::vector<fs::path> expected(future.begin(), future.begin() + 20);
    const std::vector<fs::path> left = copies();
    EXPECT_EQ(left.size(), 21u);
    for (const fs::path& f : expected)
        EXPECT_TRUE(std::find(left.begin(), left.end(), f.filename()) != left.end()) << f;
    // The one copy not from the future holds every deleted student.
    const auto made = std::find_if(left.begin(), left.end(), [](const fs::path& f) {
        return !f.string().starts_with("zor-2099");
    });
    ASSERT_NE(made, left.end());
    EXPECT_GT(fs::file_size(folder() / *made), 0u);
}

// Every copy holds the students' personal data: owner-only under Debian's
// umask, never looser than the database its owner made stricter; the folder
// of an earlier version (open to all) is closed to the others.
TEST_F(DatabaseBackupTest, CopiesAndTheirFolderAreOwnerOnly) {
    struct Case {
        const char* what;
        mode_t database;
        mode_t copy;
    };
    const Case cases[] = {{"the usual database", 0644, 0600},
                          {"a database kept to its owner", 0600, 0600},
                          {"a database its owner made read-only", 0400, 0400}};
    fs::create_directory(folder());
    ASSERT_EQ(::chmod(folder().c_str(), 0755), 0);
    const mode_t mask = ::umask(022);
    const std::string database = sandbox->databasePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chmod(database.c_str(), c.database), 0);
        const BackupResult r = backupDatabase(db());
        ASSERT_TRUE(r.ok) << r.error;
        struct stat st {};
        ASSERT_EQ(::stat(r.made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.copy);
        ASSERT_EQ(::stat(folder().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(::stat(database.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.database);
    }
    ::umask(mask);
    ::chmod(database.c_str(), 0600);
}

// A copy killed while it was written leaves its partial file, a whole copy
// of the students under another name: the next copy removes it, unless a copy
// still writing holds it.
TEST_F(DatabaseBackupTest, PartialCopiesLeftByAKilledCopyAreRemoved) {
    fs::create_directory(folder());
    const fs::path left = folder() / "zor-20240131-154500.mdb.part";
    const fs::path writing = folder() / "zor-20240131-154501.mdb.part";
    const fs::path unrelated = folder() / "notes.part";
    for (const fs::path& f : {left, writing, unrelated}) std::ofstream(f) << "students";
    const int held = ::open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const BackupResult r = backupDatabase(db());
    ::close(held);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(writing));
    EXPECT_TRUE(fs::exists(unrelated));
    EXPECT_FALSE(fs::exists(r.made.string() + ".part"));
}

TEST_F(DatabaseBackupTest, TwoCopiesInOneSecondGetTwoNames) {
    const BackupResult first = backupDatabase(db());
    const BackupResult second = backupDatabase(db());
    ASSERT_TRUE(first.ok && second.ok) << first.error << second.error;
    EXPECT_NE(first.made, second.made);
    EXPECT_EQ(copies().size(), 2u);
}

TEST_F(DatabaseBackupTest, TheDaysFirstStartMakesOneCopy) {
    fs::create_directory(folder());
    std::ofstream(folder() / "zor-20200101-120000.mdb") << "yesterday's, long ago";
    const BackupResult first = backupAtFirstStartOfDay(db());
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_FALSE(first.made.empty());
    const BackupResult second = backupAtFirstStartOfDay(db());
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_TRUE(second.made.empty());
    EXPECT_EQ(copies().size(), 2u);
}

TEST_F(DatabaseBackupTest, ACopyGoesWhereItIsAskedWithoutRemovingAnything) {
    const fs::path elsewhere = sandbox->dir() / "u盘";
    fs::create_directory(elsewhere);
    for (int n = 0; n < 25; ++n)
        std::ofstream(elsewhere / ("zor-20200101-0000" + std::to_string(10 + n) + ".mdb")) << "x";
    const BackupResult r = backupDatabase(db(), elsewhere);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.made.parent_path(), elsewhere);
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 26);
    EXPECT_FALSE(fs::exists(folder()));
}

// The copy runs with a small page cache of its own; the connection's size is
// back after it, and a copy the store refuses keeps the store's own words.
TEST_F(DatabaseBackupTest, ACopyLeavesTheCacheSizeAndKeepsItsOwnFailure) {
    const auto cacheSize = [&] { return test::pageCacheSize(db()); };
    store(3);
    const std::string before = cacheSize();
    const BackupResult made = backupDatabase(db());
    ASSERT_TRUE(made.ok) << made.error;
    EXPECT_EQ(cacheSize(), before);
    // Within a transaction the store refuses to copy.
    ASSERT_TRUE(db().begin()) << db().SQLErrText;
    const BackupResult refused = backupDatabase(db());
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find("transaction"), std::string::npos) << refused.error;
    EXPECT_EQ(db().SQLCode, -1);
    EXPECT_EQ(cacheSize(), before);
    db().rollback();
    EXPECT_EQ(copies().size(), 1u);
}

}  // namespace
}  // namespace zor
