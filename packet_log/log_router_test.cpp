#include "packet_log/log_router.h"
#include "test_support/scratch_dir.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace {

using packet_log::LogFailures;
using packet_log::LogRouter;
using testing_support::file_exists;
using testing_support::ScratchDir;

// The log names of the folder that this process holds open.
std::set<std::string> open_logs(const ScratchDir& dir)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec && target.parent_path() == dir.path())
            names.insert(target.filename().string());
    }
    return names;
}

TEST(LogRouter, FifthConferenceTakesTheLeastRecentlyUsedSlot)
{
    ScratchDir dir;
    LogFailures failures(-1);
    LogRouter router(dir / "R", failures);
    for (int conference : {1, 2, 3, 4})
        router.target_for(conference);
    EXPECT_EQ(open_logs(dir), (std::set<std::string>{"R01.log", "R02.log", "R03.log", "R04.log"}));
    router.target_for(5); // takes slot 0, conference 1's
    EXPECT_EQ(open_logs(dir), (std::set<std::string>{"R02.log", "R03.log", "R04.log", "R05.log"}));
    router.target_for(1); // takes slot 1, conference 2's
    EXPECT_EQ(open_logs(dir), (std::set<std::string>{"R01.log", "R03.log", "R04.log", "R05.log"}));
    router.target_for(3); // in use again: R04 is now the oldest
    router.target_for(2);
    EXPECT_EQ(open_logs(dir), (std::set<std::string>{"R01.log", "R02.log", "R03.log", "R05.log"}));
    router.close_all();
    EXPECT_TRUE(open_logs(dir).empty());
    EXPECT_FALSE(failures.any());
}

TEST(LogRouter, AlternatingConferencesKeepTheirLogsOpen)
{
    ScratchDir dir;
    LogFailures failures(-1);
    LogRouter router(dir / "R", failures);
    router.target_for(7);
    router.target_for(8);
    // Were a log opened again, it would be created again.
    ASSERT_EQ(unlink((dir / "R07.log").c_str()), 0);
    ASSERT_EQ(unlink((dir / "R08.log").c_str()), 0);
    for (int i = 0; i < 10; ++i) {
        router.target_for(7);
        router.target_for(8);
    }
    EXPECT_FALSE(file_exists(dir / "R07.log"));
    EXPECT_FALSE(file_exists(dir / "R08.log"));
}

TEST(LogRouter, NamesAreFormedInFullHoweverLongThePrefix)
{
    ScratchDir dir;
    LogFailures failures(-1);
    const std::string prefix = dir / std::string(200, 'P');
    LogRouter router(prefix, failures);
    EXPECT_EQ(router.log_name(3), prefix + "03.log");
    EXPECT_EQ(router.log_name(4001), prefix + "4001.log");
    EXPECT_EQ(router.log_name(65535), prefix + "65535.log");
    EXPECT_TRUE(router.target_for(3).can_write());
    EXPECT_TRUE(file_exists(prefix + "03.log"));
}

// The highest conference is remembered like any other: its failed open is
// reported once however often it comes back, and tried again each time.
TEST(LogRouter, FailedOpenOfTheHighestConferenceReportedOnce)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir / "R65535.log");
    const int messages = open((dir / "messages").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(messages, 0);
    LogFailures failures(messages);
    LogRouter router(dir / "R", failures);
    for (int conference : {65535, 65535, 1, 2, 3, 4, 65535}) // the last time in a new slot
        EXPECT_EQ(router.target_for(conference).can_write(), conference != 65535);
    std::filesystem::remove(dir / "R65535.log");
    EXPECT_TRUE(router.target_for(65535).can_write());
    close(messages);
    EXPECT_EQ(testing_support::read_file(dir / "messages"),
              "Unable to open output file '" + (dir / "R65535.log") + "': Is a directory\n");
}

} // namespace
