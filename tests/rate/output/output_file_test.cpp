/*
 * Output files written through a temporary, two of one file at once in one
 * process (as two runs would be, each lock held by its own open file), and
 * a temporary that no run holds any more: on Windows too, where two
 * programs in two prefixes of the test pool have two wineservers, which
 * keep their locks apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "atomic_file.h"

#if defined(_WIN32)
#  include <process.h>
#  define getpid _getpid
#else
#  include <unistd.h>
#endif

namespace {

using tovrane::output::OutputFile;

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() / ("tovrane-output-file-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char *name) const { return (dir_ / name).string(); }
    /* The output of that name, resolved and opened (a failure is the test's). */
    std::unique_ptr<OutputFile> Opened(const char *name) const
    {
        auto output = std::make_unique<OutputFile>("--output", Path(name), false);
        std::string error;
        EXPECT_TRUE(output->Resolve(&error)) << error;
        EXPECT_TRUE(output->Open(&error)) << error;
        return output;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir_;
};

TEST_F(OutputFileTest, ASecondWriterOfOneFileStopsWhileTheFirstHoldsItsTemporary)
{
    const auto first = Opened("rated.csv");
    std::string error;
    OutputFile second("--output", Path("rated.csv"), false);
    ASSERT_TRUE(second.Resolve(&error)) << error;
    EXPECT_FALSE(second.Open(&error));
    EXPECT_NE(error.find("another run (process " + std::to_string(getpid()) + ") is writing it now"),
              std::string::npos)
        << error;
    EXPECT_EQ(Names(), std::vector<std::string>{"rated.csv.tmp-" + std::to_string(getpid())});
    /* Once the first is gone, its temporary with it, the second may write. */
    first->Discard();
    error.clear();
    EXPECT_TRUE(second.Open(&error)) << error;
    EXPECT_TRUE(second.notes().empty());
}

TEST_F(OutputFileTest, ATemporaryNoRunHoldsIsRemovedAndNoted)
{
    /* A run number that is no process's: far beyond those of Windows and Linux alike. */
    for (const char *name : {"rated.csv.tmp-4000001", "rated.csv.tmp-4000001-7"}) std::ofstream(Path(name)) << "half\n";
    std::ofstream(Path("rated.csv.tmp-x")) << "not a run's\n";
    const auto output = Opened("rated.csv");
    ASSERT_EQ(output->notes().size(), 2u);
    EXPECT_NE(output->notes()[0].find("left by a run of process 4000001 that did not finish"), std::string::npos);
    output->Discard();
    EXPECT_EQ(Names(), std::vector<std::string>{"rated.csv.tmp-x"});
}

TEST_F(OutputFileTest, ATemporaryOfARunStoppedWhileReplacingItsOutputsIsLeft)
{
    /* Its .old copy beside: the temporary may be the new contents of an output it had not renamed yet. */
    std::ofstream(Path("rated.csv.tmp-4000001")) << "a whole new log\n";
    std::ofstream(Path("summary.json.old-4000001")) << "{}\n";
    const auto output = Opened("rated.csv");
    ASSERT_EQ(output->notes().size(), 1u);
    EXPECT_NE(output->notes()[0].find("as it is: process 4000001 was stopped while it replaced its outputs"),
              std::string::npos)
        << output->notes()[0];
    output->Discard();
    EXPECT_EQ(Names(), (std::vector<std::string>{"rated.csv.tmp-4000001", "summary.json.old-4000001"}));
}

} // namespace
