#pragma once
// The mock exam's request that composes an exam, and the builder that posts it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/net/ExamService.h"
#include "platform/os/Value.h"
#include "practice/functions/TestBuilder.h"

// One element of "KeyWord": a style and how many of its questions.
struct StyleCount {
    std::string Key;  // "StyleID" as text
    std::int64_t Value = 0;
};

namespace mockexam {

// Whether a count field takes an edit: digits only, at most two of them.
bool acceptsCount(const std::string& resulting, const std::string& replacement);
// The count typed (0 when empty).
std::int64_t countOf(const std::string& typed);
// One StyleCount per style in order, zeros included; typed[i] is the text of style i.
std::vector<StyleCount> styleCounts(const os::Value::Array& styles, const std::vector<std::string>& typed);
// The "subjectId" of every checked row, in row order.
std::vector<std::string> checkedIds(const os::Value::Array& rows);
std::string joined(const std::vector<std::string>& ids);
// The body posted to "1.0/json/exam/VirtualExam".
os::Value request(const std::string& subject, const std::vector<StyleCount>& keywords, const std::vector<std::string>& sbjs);

}  // namespace mockexam

class ExamTestBuilder : public TestBuilder {
public:
    std::shared_ptr<ExamService> examService;
    std::vector<StyleCount> keywords;
    std::vector<std::string> sbjs;

    // Posts the request with the overlay: (NO, None, nothing) without a reply, (NO, reply,
    // nothing) when "Body" is null, else (YES, reply, the questions).
    void generateTests(GenerateCompletion completion) override;
};
