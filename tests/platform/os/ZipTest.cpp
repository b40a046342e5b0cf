/*
 * Builds archives with Zip::create in a temporary folder and checks how Zip::extract writes them
 * out: entry names in GB18030 or flagged UTF-8, backslashes as folder separators, overwriting,
 * skipping entries it will not write, refusing archives that expand too far or escape through
 * linked folders, and failing on damaged input. The fixture's read, write and files helpers read
 * and lay down files directly and list what an extraction left behind. Each case removes its
 * output folder so the next starts from nothing.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/Log.h"
#include "platform/os/Paths.h"
#include "platform/os/Zip.h"

namespace fs = std::filesystem;
using os::Zip;

namespace {

class ZipTest : public ::testing::Test {
protected:
    // The helpers and tests all build paths from dir, so an empty temporary path would send them
    // to the working directory.
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    static std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void write(const fs::path& p, const std::string& bytes) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // Every file below root, as paths relative to it.
    static std::vector<std::string> files(const fs::path& root) {
        std::vector<std::string> out;
        if (!fs::exists(root)) return out;
        // Folders are listed as well as files, so an extra empty folder makes a comparison fail.
        for (auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    os::TempDir tmp{"qbank-zip-"};
    fs::path dir = tmp.path();
};

TEST_F(ZipTest, ExtractsNamesFoldersAndBackslashes) {
    auto archive = dir / "pkg.zip";
    std::string err;
    // The third field marks a name as UTF-8; unflagged non-ASCII names are written in GB18030.
    ASSERT_TRUE(Zip::create(archive,
                            {
                                {"plain.txt", "one"},
                                {"题库/英语.db", "bank bytes"},
                                {"pics\\sub\\fig1.png", "png"},
                                {"empty/", ""},
                                {"flagged/名字.txt", "utf8 named", true},
                            },
                            &err))
        << err;

    // Non-ASCII names are stored in GB18030 unless flagged; ASCII names stay as they are.
    auto raw = Zip::rawEntryNames(archive);
    // Raw names come back in the order the entries were created, before any conversion.
    ASSERT_TRUE(raw);
    EXPECT_EQ((*raw)[0], "plain.txt");
    EXPECT_EQ((*raw)[1], *os::utf8ToGb18030("题库/英语.db"));
    EXPECT_NE((*raw)[1], "题库/英语.db");
    EXPECT_EQ((*raw)[4], "flagged/名字.txt");
    auto names = Zip::entryNames(archive);
    ASSERT_TRUE(names);
    EXPECT_EQ((*names)[1], "题库/英语.db");
    EXPECT_EQ((*names)[4], "flagged/名字.txt");

    auto out = dir / "out" / "deep";
    // The target folder and its parents are created by extract.
    ASSERT_TRUE(Zip::extract(archive, out, &err)) << err;
    EXPECT_EQ(read(out / "plain.txt"), "one");
    EXPECT_EQ(read(out / "题库" / "英语.db"), "bank bytes");
    EXPECT_EQ(read(out / "pics" / "sub" / "fig1.png"), "png");
    EXPECT_EQ(read(out / "flagged" / "名字.txt"), "utf8 named");
    EXPECT_TRUE(fs::is_directory(out / "empty"));
}

TEST_F(ZipTest, OverwritesExistingFilesAndLeavesOthers) {
    auto out = dir / "out";
    // The old file is longer than the new one, so leftover bytes would show if the file were
    // rewritten in place.
    write(out / "a.txt", "old content that is longer");
    write(out / "keep.txt", "kept");
    auto archive = dir / "a.zip";
    ASSERT_TRUE(Zip::create(archive, {{"a.txt", "new"}}));
    ASSERT_TRUE(Zip::extract(archive, out));
    EXPECT_EQ(read(out / "a.txt"), "new");
    EXPECT_EQ(read(out / "keep.txt"), "kept");
    EXPECT_EQ(files(out), (std::vector<std::string>{"a.txt", "keep.txt"}));
}

TEST_F(ZipTest, EntriesItWillNotWriteAreSkippedAndLoggedTheRestExtracted) {
    struct Case {
        const char* what;
        Zip::Entry bad;
        std::string logged;  // the entry named in the log
    };
    // Each bad entry sits between two good ones. For the backslash cases only the last part of the
    // name is looked for in the log; the link case passes a symbolic link mode as the fourth
    // field, with the link target as its content.
    const Case cases[] = {
        {"parent", {"../escape.txt", "x"}, "\"../escape.txt\""},
        {"parent deeper", {"a/../../escape.txt", "x"}, "\"a/../../escape.txt\""},
        {"parent by backslash", {"a\\..\\..\\escape.txt", "x"}, "escape.txt"},
        {"absolute", {"/tmp/qbank-abs.txt", "x"}, "\"/tmp/qbank-abs.txt\""},
        {"absolute by backslash", {"\\abs.txt", "x"}, "abs.txt"},
        {"link", {"link", "/etc/passwd", false, S_IFLNK | 0777}, "link entry \"link\""},
        {"bad utf-8 name", {"bad\xff\xfe.txt", "x", true}, "bytes 626164fffe2e747874"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto archive = dir / "bad.zip";
        ASSERT_TRUE(Zip::create(archive, {{"good.txt", "fine"}, c.bad, {"after/ok.txt", "also"}}));
        auto out = dir / "out";
        std::string err;
        os::log::Capture log;
        // Skipping an entry is not a failure: extract still returns true and writes the entries
        // around it.
        EXPECT_TRUE(Zip::extract(archive, out, &err)) << err;
        EXPECT_EQ(files(out), (std::vector<std::string>{"after", "after/ok.txt", "good.txt"}));
        EXPECT_EQ(read(out / "after" / "ok.txt"), "also");
        // One log line per skipped entry, naming the archive and the entry.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("bad.zip: skipped"), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(c.logged), std::string::npos) << log.lines()[0];
        EXPECT_FALSE(fs::exists(dir / "escape.txt"));
        EXPECT_FALSE(fs::exists("/tmp/qbank-abs.txt"));
        fs::remove_all(out);
    }
}

TEST_F(ZipTest, ArchivesThatExpandTooFarAreRefused) {
    // 1 << 20 is 1048576 zero bytes, which deflate packs into little space.
    const std::string zeros(1 << 20, '\0');  // a megabyte that packs into a kilobyte
    auto archive = dir / "bomb.zip";
    ASSERT_TRUE(Zip::create(archive, {{"first.txt", "first"}, {"zeros.bin", zeros}, {"more.bin", zeros}}));
    ASSERT_LT(fs::file_size(archive), 20000u);

    // Declares a tenth of what it holds: the writing stops at the declared size.
    std::string lying = read(archive);
    // Each central directory header begins PK\x01\x02, holds the name from offset 46 and the
    // uncompressed size at offset 24 as four little-endian bytes; zeros.bin's is set to (1 << 20)
    // / 10, 104857 bytes.
    for (size_t at = lying.find("PK\x01\x02"); at != std::string::npos; at = lying.find("PK\x01\x02", at + 4))
        if (lying.compare(at + 46, 9, "zeros.bin") == 0)
            for (int k = 0; k < 4; ++k) lying[at + 24 + k] = static_cast<char>(((1 << 20) / 10 >> (8 * k)) & 0xff);
    write(dir / "lying.zip", lying);

    struct Case {
        const char* what;
        fs::path archive;
        Zip::Limits limits;
        bool writesFirst;
        std::string error;
    };
    // All three entries together expand to 2 × 1048576 + 5 = 2097157 bytes. A bound of (2 << 20) -
    // 1 is below that and 1 << 62 bytes of free space is never there, so both are refused before
    // anything is written; the lying entry is found only while writing, after first.txt.
    const Case cases[] = {
        {"past the bound", archive, {.maxBytes = (2 << 20) - 1}, false, "more than the limit"},
        {"past the free space", archive, {.keepFree = std::uint64_t{1} << 62}, false, "not enough free space"},
        {"more than declared", dir / "lying.zip", {}, true, "zeros.bin: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto out = dir / "out";
        std::string err;
        EXPECT_FALSE(Zip::extract(c.archive, out, &err, c.limits));
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
        EXPECT_EQ(files(out), c.writesFirst ? std::vector<std::string>{"first.txt"} : std::vector<std::string>{});
        fs::remove_all(out);
    }
    std::string err;
    // A bound of (2 << 20) + 5 equals the archive's total exactly and is allowed.
    EXPECT_TRUE(Zip::extract(archive, dir / "out", &err, {.maxBytes = (2 << 20) + 5})) << err;
    EXPECT_EQ(fs::file_size(dir / "out" / "more.bin"), 1u << 20);
}

TEST_F(ZipTest, FolderLinkedOutsideIsRefused) {
    auto outside = dir / "outside";
    fs::create_directories(outside);
    auto out = dir / "out";
    fs::create_directories(out);
    // The output already holds a link named pics pointing outside it, so writing pics/fig.png
    // would land outside the target.
    fs::create_directory_symlink(outside, out / "pics");
    auto archive = dir / "a.zip";
    ASSERT_TRUE(Zip::create(archive, {{"pics/fig.png", "x"}}));
    EXPECT_FALSE(Zip::extract(archive, out));
    EXPECT_TRUE(files(outside).empty());
}

TEST_F(ZipTest, BrokenArchivesFail) {
    auto good = dir / "good.zip";
    std::string payload;
    unsigned seed = 12345;
    // The linear congruential sequence gives bytes that barely compress, so data.bin's compressed
    // data spans thousands of bytes.
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        payload += static_cast<char>(seed >> 16);
    }
    ASSERT_TRUE(Zip::create(good, {{"first.txt", "first"}, {"data.bin", payload}}));
    std::string bytes = read(good);

    struct Case {
        const char* what;
        std::string bytes;
        bool createsNothing;
    };
    std::string corrupt = bytes;
    // The second entry's compressed data starts after the first entry and its own local header.
    size_t second = bytes.find("data.bin");
    ASSERT_NE(second, std::string::npos);
    // Bytes 100 to 139 past the first appearance of the name fall inside the compressed data,
    // which deflate then fails to unpack.
    for (size_t i = second + 100; i < second + 140; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
    Case cases[] = {
        {"not a zip", "this is plainly not an archive", true},
        {"empty file", "", true},
        {"cut in half", bytes.substr(0, bytes.size() / 2), true},
        {"corrupt entry data", corrupt, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto archive = dir / "broken.zip";
        write(archive, c.bytes);
        auto out = dir / "out";
        EXPECT_FALSE(Zip::extract(archive, out));
        if (c.createsNothing) {
            // A file that is not a readable archive fails before the output folder is made.
            EXPECT_FALSE(fs::exists(out));
        } else {
            // Entries before the fault are there; the faulty one is not left half-written.
            EXPECT_EQ(files(out), std::vector<std::string>{"first.txt"});
        }
        fs::remove_all(out);
    }
}

TEST(Gb18030Test, ConvertsBothWays) {
    // "中" is D6 D0 in GB18030.
    EXPECT_EQ(*os::utf8ToGb18030("中a"),
              "\xd6\xd0"
              "a");
    EXPECT_EQ(*os::gb18030ToUtf8("\xd6\xd0"
                                 "a"),
              "中a");
    // A lone lead byte and bytes that are not UTF-8 give nothing rather than a partial conversion.
    EXPECT_FALSE(os::gb18030ToUtf8("\xd6"));      // cut short
    EXPECT_FALSE(os::utf8ToGb18030("\xff\xfe"));  // not UTF-8
}

}  // namespace
