// The bank's decipher path on hostile rows: the content key from a version record, DES decipher
// of question texts under it, and the parsed questions read into every question shape.
//
// Input: the first byte chooses the record's Version (its value modulo 5, so 3 is among them);
// the rest is lines: the record's Time, then a key used when none derives (so that deciphering
// is reached from any Time), then one question text per line, a leading "+" marking a row whose
// PID is set (a patch may have put five characters in front).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/BaseDAO.h"
#include "core/store/DESEncrypt.h"
#include "core/store/QuestionObjects.h"
#include "core/store/TestDAO.h"
#include "platform/os/Database.h"

namespace {

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    for (size_t start = 0;;) {
        size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

void readEveryShape(const os::Value& question) {
    ATest::fromValue(question);
    JDTest::fromValue(question);
    A3Test::fromValue(question);
    BTest::fromValue(question);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int version = data[0] % 5;
    auto fields = lines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    if (fields.size() < 2) return 0;

    static auto db = [] {
        auto memory = os::Database::open(":memory:", os::Database::Mode::Create);
        if (!memory || !memory->execute("create table DBVersion (ID integer primary key, Version, Time, BatchID int)"))
            std::abort();
        return memory;
    }();
    db->execute("delete from DBVersion");
    db->execute("insert into DBVersion (Version, Time, BatchID) values (?, ?, 1)", {version, fields[0]});
    auto key = BaseDAO::contentKey(*db);
    // A key is eight bytes or more, cut at its first NUL.
    if (key && (key->size() < 8 || key->find('\0') != std::string::npos)) std::abort();
    const std::string used = key ? *key : std::string(fields[1]);

    for (size_t i = 2; i < fields.size(); ++i) {
        std::string_view content = fields[i];
        bool pidSet = !content.empty() && content.front() == '+';
        if (pidSet) content.remove_prefix(1);
        if (auto plain = DESEncrypt::decypte(content, used))
            if (!DESEncrypt::isUTF8(*plain)) std::abort();
        if (auto question = TestDAO::questionOf(content, pidSet, used)) readEveryShape(*question);
    }
    return 0;
}
