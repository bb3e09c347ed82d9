// The backend's bounded copies, lower-casing, path joining and line-file reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/utils/common.h"

namespace {

TEST(StrncpyzTest, CopiesBoundedAndAlwaysTerminates) {
    struct Case {
        const char* src;
        size_t size;
        std::string expected;  // the whole destination, "." for a byte left untouched
    };
    // The explicit length 8 keeps the NULs inside the expected strings. A size of 4 leaves room
    // for "abc" and the NUL; a size of 0 allows no write at all, not even the NUL. A null source
    // is treated as an empty one, so size 3 gives three NULs.
    const Case cases[] = {
        {"abcde", 4, std::string("abc\0....", 8)},
        {"ab", 5, std::string("ab\0\0\0...", 8)},  // strncpy fill up to size - 1, then the NUL
        {"abcde", 1, std::string("\0.......", 8)},
        {"abcde", 0, "........"},
        {nullptr, 3, std::string("\0\0\0.....", 8)},
    };
    for (const Case& c : cases) {
        char dst[8];
        // The dots make every byte the copy did not write visible.
        std::memset(dst, '.', sizeof dst);
        EXPECT_EQ(strncpyz(dst, c.src, c.size), dst);
        EXPECT_EQ(std::string(dst, sizeof dst), c.expected) << (c.src ? c.src : "null") << " size " << c.size;
    }
}

TEST(StrtolowerTest, LowerCasesWithinTheBufferSize) {
    EXPECT_STREQ(strtolower("A4").c_str(), "a4");
    EXPECT_STREQ(strtolower("Letter").c_str(), "letter");
    EXPECT_STREQ(strtolower("").c_str(), "");
    // The result is cut to 1023 characters, which with the NUL makes 1024 bytes.
    const std::string longText(2000, 'Q');
    EXPECT_EQ(std::string(strtolower(longText.c_str()).c_str()), std::string(1023, 'q'));

    // The size includes the NUL: 4 yields three letters, 1 an empty string, and 0 must leave the
    // buffer untouched, so there the bytes are compared instead of the result.
    char small[4];
    std::memset(small, '.', sizeof small);
    EXPECT_STREQ(strtolower_r("ABCDEF", small, 4), "abc");
    EXPECT_STREQ(strtolower_r("ABC", small, 1), "");
    std::memset(small, '.', sizeof small);
    strtolower_r("ABC", small, 0);
    EXPECT_EQ(std::string(small, 4), "....");
}

TEST(StrtolowerTest, ResultsOfOneExpressionAndOfOtherThreadsStayApart) {
    // Both temporaries live until the end of the full expression. If they pointed into one shared
    // buffer, the two texts would be equal and this would fail.
    EXPECT_STRNE(strtolower("A").c_str(), strtolower("B").c_str());
    // Every thread lowers its own text many times: a shared buffer would mix them.
    std::vector<std::thread> threads;
    // One counter per thread, so the threads write to separate elements and need no lock; the
    // counters are read only after every join.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            const std::string upper(200, static_cast<char>('A' + t));
            const std::string lower(200, static_cast<char>('a' + t));
            const std::string dir = "/D" + std::to_string(t);
            for (int i = 0; i < 2000; ++i) {
                if (lower != strtolower(upper.c_str()).c_str()) ++wrong[t];
                if (dir + "/" + upper != mkpath(dir.c_str(), upper.c_str()).c_str()) ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(ChompTest, RemovesOneNewlineOnly) {
    // Only a final '\n' goes, and just one of them: a CR before it stays, as does the first of two
    // newlines.
    const std::pair<std::string, std::string> cases[] = {
        {"line\n", "line"}, {"line\r\n", "line\r"}, {"line\n\n", "line\n"}, {"", ""},
        {"\n", ""},         {"line", "line"},
    };
    for (const auto& [in, out] : cases) {
        // chomp edits its argument in place, so it needs a writable, NUL-terminated copy rather
        // than the const string.
        std::vector<char> buffer(in.begin(), in.end());
        buffer.push_back('\0');
        EXPECT_EQ(std::string(chomp(buffer.data())), out);
    }
}

TEST(MkpathTest, JoinsWithOneSlashWithinTheSize) {
    EXPECT_STREQ(mkpath("/usr/local/etc/sane.d", "vrex.conf").c_str(), "/usr/local/etc/sane.d/vrex.conf");
    EXPECT_STREQ(mkpath("/usr/local/etc/sane.d/", "vrex.conf").c_str(), "/usr/local/etc/sane.d/vrex.conf");
    EXPECT_STREQ(mkpath("/", "opt").c_str(), "/opt");
    const std::string longName(5000, 'n');
    // "/d/" and 4092 letters make 4095 characters, 4096 bytes with the NUL.
    EXPECT_EQ(std::string(mkpath("/d", longName.c_str()).c_str()), "/d/" + std::string(4092, 'n'));

    // Eight bytes hold seven characters: "/abc/" leaves two for the name, and a longer directory
    // is itself cut to seven.
    char buf[8];
    EXPECT_STREQ(mkpath_r("/abc", "file", buf, 8), "/abc/fi");
    EXPECT_STREQ(mkpath_r("/abcdefgh", "file", buf, 8), "/abcdef");
    EXPECT_STREQ(mkpath_r("/abcdef", "file", buf, 8), "/abcdef");  // no room left for the slash
}

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "textfile.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Record is passed as a plain function and cannot carry state, so the lines gather in a static
    // vector. It outlives each test, which is why the tests clear it before use.
    static std::vector<std::string>& Seen() {
        static std::vector<std::string> seen;
        return seen;
    }
    // Keeps the line and returns the number in arg, so a case can choose the handler's result
    // through the argument alone; a null arg gives 0, which lets the reading go on.
    static int Record(char* line, char* arg) {
        Seen().push_back(line);
        return arg == nullptr ? 0 : std::atoi(arg);
    }
    std::string m_dir;
};

TEST_F(TextFileTest, HandlerResultsAndOwnCodes) {
    const std::string file = write("lines", "one\ntwo\nthree\n");
    struct Case {
        const char* handlerResult;
        int expected;
        size_t lines;
    };
    // A nonzero result stops after the first line. Results from -1 to -3 come back as 1, since
    // textfile_process uses those values for its own errors; others such as 7 and -9 pass through
    // unchanged.
    const Case cases[] = {
        {nullptr, 0, 3}, {"-1", 1, 1}, {"-2", 1, 1}, {"-3", 1, 1}, {"1", 1, 1}, {"7", 7, 1}, {"-9", -9, 1},
    };
    for (const Case& c : cases) {
        Seen().clear();
        char arg[8] = {};
        if (c.handlerResult) std::strcpy(arg, c.handlerResult);
        EXPECT_EQ(textfile_process(file.c_str(), Record, c.handlerResult ? arg : nullptr), c.expected)
            << (c.handlerResult ? c.handlerResult : "0");
        EXPECT_EQ(Seen().size(), c.lines);
    }
    // The function's own codes: -3 for a missing argument, -1 for a file that cannot be opened, -2
    // for a failed read. An empty file is no error and gives 0.
    EXPECT_EQ(textfile_process(nullptr, Record, nullptr), -3);
    EXPECT_EQ(textfile_process(file.c_str(), nullptr, nullptr), -3);
    EXPECT_EQ(textfile_process((m_dir + "/missing").c_str(), Record, nullptr), -1);
    EXPECT_EQ(textfile_process(write("empty", "").c_str(), Record, nullptr), 0);
    // A directory opens but cannot be read.
    EXPECT_EQ(textfile_process(m_dir.c_str(), Record, nullptr), -2);
}

TEST_F(TextFileTest, LongLinesArriveInPiecesOf1023) {
    Seen().clear();
    // 2100 = 1023 + 1023 + 54. The newline is handed over with the last piece, so a handler can
    // tell where the line really ended; "end" arrives without one because the file has none there.
    const std::string line(2100, 'x');
    EXPECT_EQ(textfile_process(write("long", line + "\nend").c_str(), Record, nullptr), 0);
    ASSERT_EQ(Seen().size(), 4u);
    EXPECT_EQ(Seen()[0], std::string(1023, 'x'));
    EXPECT_EQ(Seen()[1], std::string(1023, 'x'));
    EXPECT_EQ(Seen()[2], std::string(54, 'x') + "\n");
    EXPECT_EQ(Seen()[3], "end");
}

}  // namespace
