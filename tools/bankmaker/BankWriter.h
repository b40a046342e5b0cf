#pragma once
// Question banks and patch databases written exactly as the app reads them: the version record
// holds the bank's content key enciphered with the build's record key, and every question is
// stored as Base64 of DES-ECB of its JSON text padded with NUL bytes to whole blocks.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bankmaker {

// The record key for a bank of this Version: one for Version 3, the other for all others.
std::string versionRecordKey(int version);

// Base64 of DES-ECB (first eight bytes of key) of text padded with NULs to a multiple of eight.
// Nothing when the key is shorter than eight bytes.
std::optional<std::string> encipher(std::string_view text, std::string_view key);

// The version record's Time for a bank of this Version: the content key enciphered with the record
// key; for Version 3 the five characters of prefix stand in front.
std::optional<std::string> versionTime(std::string_view contentKey, int version, std::string_view prefix);

struct VersionRow {
    double version = 0;
    std::string time;
    std::int64_t batchId = 1;
};

struct QuestionRow {
    std::int64_t aid = 0;
    std::string guid;
    std::string type;
    std::int64_t id = 0;
    std::optional<std::int64_t> pid;  // bank: the batch that last wrote the row; patch: unused
    std::int64_t batchId = 0;         // patch: the row's own batch
    std::string content;              // stored TestContent (already enciphered)
};

struct OtherContentRow {
    std::int64_t id = 0;
    std::string type;
    std::int64_t tid = 0;
    std::string keyWord;
    std::string content;
};

struct ChapterRow {
    std::int64_t cptId = 0;
    std::string chapter;
    std::string avifile;
    std::string teachfile;
};

struct Bank {
    std::vector<VersionRow> versions;  // the first row gives the content key
    std::vector<QuestionRow> questions;
    std::vector<OtherContentRow> otherContent;
    std::vector<ChapterRow> chapters;
};

struct Patch {
    std::vector<VersionRow> versions;
    std::vector<std::int64_t> deleteAids;
    std::vector<QuestionRow> questions;
    std::vector<OtherContentRow> otherContent;
};

// Each replaces any file at path; false (with error) when it cannot be written.
bool writeBank(const std::filesystem::path& path, const Bank& bank, std::string* error = nullptr);
bool writePatch(const std::filesystem::path& path, const Patch& patch, std::string* error = nullptr);

}  // namespace bankmaker
