#pragma once
// The files the answering screen keeps for the signed-in user: the learning-record list
// (Documents/lr/<md5 of the user name>, up to five saved practices per subject), the resume point
// (Documents/la/<md5>, one practice) and the result lists of chapter runs (Documents/yizuo). All
// are XML property lists with an array at the root, written atomically.
//
// A list that exists but cannot be read is renamed "<name>.unreadable-<yyyyMMdd-HHmmss>" and
// logged, so that a write never overwrites records that might still be recovered.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/session/StudyCodes.h"
#include "core/store/Questions.h"
#include "platform/os/Value.h"

namespace learning {

// What a LearningRecord is made from, copied from the screen.
struct RecordInput {
    ExamMode mode = ExamMode::Practice;
    std::optional<std::string> chapterName;
    std::vector<Questions::Ptr> questions;
    Questions::Ptr current;
    os::Value testsJSON;  // None: no "TestsJSON"
};

// The learning record {"ReplyRecord", "TestsJSON"}; saveTime is "yyyy-MM-dd HH:mm:ss".
os::Value makeLearningRecord(const RecordInput& in, const std::string& saveTime);

// The file of a user in a folder: the lower-case hexadecimal MD5 of the name's bytes.
std::filesystem::path userFile(const std::filesystem::path& folder, const std::string& userName);

// The array in a list file; an empty array when the file is missing; an empty array too when it
// cannot be read as an array, after renaming it aside.
os::Value readList(const std::filesystem::path& file);

// Puts record at the front of the subject's entry (replacing the record of the same chapter name
// and current question, keeping five), the entry at the front of the list, and writes the list.
// The answering screen's records carry beside "ReplyRecord" and "TestsJSON" the study function
// they were saved under, "CurrentModule" (as the resume point's), which a restore takes up.
bool saveToLearningRecordList(const std::filesystem::path& file, const std::string& subject, const os::Value& record);

// The resume point: one entry {"SoftEName", "LearningRecordArr" (the record itself),
// "CurrentModule", "AppSchemeName"}.
bool writeLastLearningRecord(const std::filesystem::path& file, const std::string& subject, os::Value record,
                             StudyFunction currentModule, const std::string& appSchemeName);
// The same, written from the run without making the record first (it is written after every
// answer): the bytes are those of the record makeLearningRecord(in, saveTime) makes.
bool writeLastLearningRecord(const std::filesystem::path& file, const std::string& subject, const RecordInput& in,
                             const std::string& saveTime, StudyFunction currentModule, const std::string& appSchemeName);

// Files a chapter result: the user's earlier record of the same chapter and subject goes, the new
// one goes in front. A record without "UserName" or "ID" files nothing.
bool fileChapterResult(const std::filesystem::path& file, const os::Value& record);

// Local time in the given strftime format.
std::string timeText(const char* format);

}  // namespace learning
