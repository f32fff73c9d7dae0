// The session log's file: created for its owner alone, emptied, written as
// given; a failure kept for one line and nothing written after it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "io/session_log.h"

namespace {

// Each path carries the process id, so concurrent runs of this test binary do not share a file.
std::string temporary_path(const char* name)
{
    return testing::TempDir() + "vorlix-session-log-" + std::to_string(::getpid()) + "-" + name;
}

std::string contents(const std::string& path)
{
    // Binary mode keeps "\r\n" as two bytes, so the comparisons below see exactly what was
    // written.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int32_t write_text(io::t_session_log& log, const std::string& text)
{
    // The string's size is passed rather than stopping at a NUL, so "a\0\xff", built with an
    // explicit length of 3, writes all three bytes.
    return log.write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int32_t>(text.size()));
}

TEST(SessionLog, ANewFileIsTheOwnersAloneAndHoldsTheBytesAsGiven)
{
    std::string path = temporary_path("new");
    // Removing a leftover makes the log create the file, so the mode checked below is the one set
    // at creation.
    std::remove(path.c_str());
    mode_t saved = ::umask(0); // the mode asked for, not one the umask cut
    {
        io::t_session_log log(path);
        EXPECT_EQ(write_text(log, std::string("a\0\xff", 3)), 3);
        EXPECT_EQ(write_text(log, "\r\n"), 2);
        EXPECT_EQ(log.fault(), "");
    }
    ::umask(saved);
    struct stat status
    {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // Only the permission bits are compared: 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(contents(path), std::string("a\0\xff\r\n", 5));
    std::remove(path.c_str());
}

TEST(SessionLog, AnExistingFileIsEmptied)
{
    std::string path = temporary_path("old");
    // The temporary stream closes at the end of this statement, so the longer text is on disk
    // before the log opens it; reading back exactly "new" shows truncation rather than an
    // overwrite of the first three bytes.
    std::ofstream(path) << "an earlier session, much longer than this one";
    {
        io::t_session_log log(path);
        write_text(log, "new");
    }
    EXPECT_EQ(contents(path), "new");
    std::remove(path.c_str());
}

TEST(SessionLog, AWriteFailureIsKeptAndNothingIsWrittenAfterIt)
{
    // Opening /dev/full succeeds but every write to it fails, so the open and the write failures
    // are tested apart.
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    io::t_session_log log("/dev/full");
    EXPECT_EQ(log.fault(), "");
    EXPECT_EQ(write_text(log, "lost"), 0);
    std::string fault = log.fault();
    // rfind at position 0 checks a prefix only, since the system's error text after it varies.
    EXPECT_EQ(fault.rfind("vorlix: the session log /dev/full could not be written: ", 0), 0u) << fault;
    EXPECT_EQ(write_text(log, "also lost"), 0);
    // The second failure leaves the first message in place.
    EXPECT_EQ(log.fault(), fault);
}

TEST(SessionLog, AFileThatCannotBeMadeIsAFaultToo)
{
    // The directory is never created, so opening the file fails.
    std::string path = temporary_path("missing-directory") + "/log";
    io::t_session_log log(path);
    EXPECT_EQ(write_text(log, "lost"), 0);
    EXPECT_EQ(log.fault().rfind("vorlix: the session log " + path + " could not be opened: ", 0), 0u)
        << log.fault();
}

} // namespace
