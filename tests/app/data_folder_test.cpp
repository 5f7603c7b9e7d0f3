// The operator's data folder the menu entry starts zor in, and the few words
// the window program reads from its command line.
#include "app/data_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "app/start_options.h"
#include "support/temp_folder.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable (or unsets it, for nullopt) for one scope.
class ScopedEnv {
  public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; the string
    // literals used here do.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before setenv runs, since the storage getenv points into may
        // change with it.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly over a value set since.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. If
// stat fails, the failure is recorded and the result is 0.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// The working directory belongs to the whole process. TearDown leaves the temporary folder before
// `temp_` is destroyed, and `dir` is initialised from `temp_`, so `temp_` must stay declared
// first.
class DataFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { previousDir = fs::current_path(); }
    void TearDown() override { fs::current_path(previousDir); }
    test::TempFolder temp_{"zor-data-folder"};
    const fs::path dir = temp_.path();
    fs::path previousDir;
};

TEST_F(DataFolderTest, ZorDataDirElseZorInTheHomeFolder) {
    {
        ScopedEnv data("ZOR_DATA_DIR", "/srv/office/zor");
        EXPECT_EQ(operatorDataFolder(), fs::path("/srv/office/zor"));
    }
    ScopedEnv home("HOME", dir.string());
    // An empty ZOR_DATA_DIR must count the same as one that is not set.
    for (const std::optional<std::string>& unset :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv data("ZOR_DATA_DIR", unset);
        EXPECT_EQ(operatorDataFolder(), dir / "zor");
    }
    // Without HOME, the account's own home folder.
    ScopedEnv noHome("HOME", std::nullopt);
    ScopedEnv data("ZOR_DATA_DIR", std::nullopt);
    // The account's home path is not known to the test, so only the last part and a non-empty
    // parent are checked.
    EXPECT_EQ(operatorDataFolder().filename(), "zor");
    EXPECT_FALSE(operatorDataFolder().parent_path().empty());
}

TEST_F(DataFolderTest, AMissingFolderIsMadeOwnerOnlyWhateverTheUmask) {
    // umask 0277 would leave mkdir's 0700 at 0500, one that takes no database.
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(077), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        // Each mask gets a path of its own, named in decimal (0277 gives "umask191"), with two
        // missing parents that must also be usable under that mask.
        const fs::path folder = dir / ("umask" + std::to_string(mask)) / "school" / "zor";
        const mode_t saved = umask(mask);
        std::string reason;
        const bool entered = enterDataFolder(folder, reason);
        // Restored before the ASSERT, which may leave the test and would otherwise pass the mask
        // on to later ones.
        umask(saved);
        ASSERT_TRUE(entered) << reason;
        EXPECT_EQ(fs::current_path(), folder);
        EXPECT_EQ(modeOf(folder), 0700u);
    }
}

TEST_F(DataFolderTest, AnExistingFolderIsEnteredAsItIs) {
    const fs::path folder = dir / "shared";
    fs::create_directory(folder);
    // Set with chmod because the mode create_directory gives depends on the umask. 0750 differs
    // from the 0700 of a newly made folder, so tightening it would show.
    chmod(folder.c_str(), 0750);
    std::ofstream(folder / "zor.mdb") << "kept";
    std::string reason;
    ASSERT_TRUE(enterDataFolder(folder, reason)) << reason;
    EXPECT_EQ(fs::current_path(), folder);
    EXPECT_EQ(modeOf(folder), 0750u);
    // The four bytes of "kept" show that the file was not replaced or emptied.
    EXPECT_EQ(fs::file_size(folder / "zor.mdb"), 4u);
}

TEST_F(DataFolderTest, AFileInTheWayIsToldAndTheWorkingDirectoryKept) {
    std::ofstream(dir / "zor") << "not a folder";
    struct Case {
        fs::path folder;
        const char* says;
    };
    // In the first case the file is the folder's own path; in the second it stands where a parent
    // should be, so the folder cannot be made.
    for (const Case& c :
         {Case{dir / "zor", "不是文件夹"}, Case{dir / "zor" / "inner", "无法建立"}}) {
        SCOPED_TRACE(c.folder);
        // Each case starts from the same directory, even if the one before wrongly entered a
        // folder.
        fs::current_path(previousDir);
        std::string reason;
        EXPECT_FALSE(enterDataFolder(c.folder, reason));
        EXPECT_NE(reason.find(c.folder.string()), std::string::npos) << reason;
        EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
        EXPECT_EQ(fs::current_path(), previousDir);
    }
}

TEST(StartOptions, OnlyTheirOwnWordsCountAndEveryOtherArgumentIsIgnored) {
    struct Case {
        std::vector<const char*> argv;
        bool version, help, dataFolder;
    };
    // The last case holds near misses: an attached value, a single dash and no dashes at all.
    const std::vector<Case> cases{
        {{"zor"}, false, false, false},
        {{"zor", "--version"}, true, false, false},
        {{"zor", "--help"}, false, true, false},
        {{"zor", "-platform", "offscreen", "--data-folder"}, false, false, true},
        {{"zor", "--data-folder=/tmp", "-version", "data-folder", "students.xlsx"},
         false,
         false,
         false},
    };
    for (const Case& c : cases) {
        // These arrays have no null pointer after the last argument, unlike main's argv, so
        // reading must stop at the count.
        const StartOptions o = readStartOptions(int(c.argv.size()), c.argv.data());
        EXPECT_EQ(o.version, c.version) << c.argv.size();
        EXPECT_EQ(o.help, c.help) << c.argv.size();
        EXPECT_EQ(o.dataFolder, c.dataFolder) << c.argv.size();
    }
    // With a count of zero the null array must not be read.
    EXPECT_FALSE(readStartOptions(0, nullptr).dataFolder);
}

}  // namespace
}  // namespace zor
