#pragma once
// One question as the answering screen uses it: one page, one answer, one judgement. Records are
// shared by reference (pager, page, answer card, learning-record writer), so a change of reply,
// state or IsFav is seen by every holder at once.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/QuestionObjects.h"

struct Questions {
    using Ptr = std::shared_ptr<Questions>;

    // Answer states.
    enum State { kNotAnswered = 0, kFreeText = 1, kRight = 2, kWrong = 3 };

    static Ptr make() { return std::make_shared<Questions>(); }

    std::optional<std::string> AllTestID;      // question id, or the group's id for a sub-question
    std::optional<std::string> AllTest_EplID;  // id of the question body or sub-question
    std::optional<std::string> type;           // question type code ("ATEST", ...)
    std::optional<std::string> style;          // style name
    std::optional<std::string> styleID;        // style number in text form
    std::optional<std::string> Style_Explain;  // style description
    bool IsFirst = false;                      // first record built from its session
    std::optional<std::string> FrontTitle;     // shared stem of a group
    std::optional<std::string> MainTitle;      // question text
    std::optional<std::vector<Item>> ChoiceItems;
    std::optional<std::string> Answer;
    std::optional<std::string> Explain;
    bool IsFav = false;
    std::optional<std::string> reply;  // nothing until answered
    int state = kNotAnswered;
};
