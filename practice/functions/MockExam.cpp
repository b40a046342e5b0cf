/*
 * Turns step 1's checked subject rows and step 2's typed counts into the body posted to
 * VirtualExam. ExamTestBuilder then posts that body and maps the reply to the completion.
 */
#include "practice/functions/MockExam.h"

#include "core/net/ServerApi.h"
#include "core/net/ServerReply.h"
#include "core/session/QBHelper.h"

using os::Value;

namespace mockexam {

bool acceptsCount(const std::string& resulting, const std::string& replacement) {
    // Only the replacement is checked for digits, so an empty replacement, which is a deletion,
    // always passes.
    if (replacement.find_first_not_of("0123456789") != std::string::npos) return false;
    // The length is in bytes: "5" plus "7" gives "57" (size 2) and is accepted, while "57" plus
    // "1" gives size 3 and is rejected.
    return resulting.size() < 3;
}

std::int64_t countOf(const std::string& typed) {
    std::int64_t n = 0;
    for (char c : typed) {
        // Reading stops at the first non-digit, e.g. "12a3" gives 12 and "" gives 0; the limit
        // above 1000000 keeps n from overflowing.
        if (c < '0' || c > '9' || n > 1'000'000) break;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::vector<StyleCount> styleCounts(const Value::Array& styles, const std::vector<std::string>& typed) {
    std::vector<StyleCount> out;
    for (size_t i = 0; i < styles.size(); ++i)
        out.push_back({styles[i]["StyleID"].stringValue(), i < typed.size() ? countOf(typed[i]) : 0});
    return out;
}

std::vector<std::string> checkedIds(const Value::Array& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows)
        if (row["isChecked"].intValue() == 1) out.push_back(row["subjectId"].stringValue());
    return out;
}

std::string joined(const std::vector<std::string>& ids) {
    std::string out;
    // The ids {"3", "7"} give "3,7", and an empty list gives "".
    for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
    return out;
}

Value request(const std::string& subject, const std::vector<StyleCount>& keywords, const std::vector<std::string>& sbjs) {
    Value list = Value::array();
    for (const auto& k : keywords) list.push_back(Value::object({{"Key", k.Key}, {"Value", k.Value}}));
    return Value::object({{"AppEName", subject}, {"KeyWord", std::move(list)}, {"Sbjs", joined(sbjs)}});
}

}  // namespace mockexam

void ExamTestBuilder::generateTests(GenerateCompletion completion) {
    examService = std::make_shared<ExamService>();
    examService->setFinishedBlock([completion = std::move(completion)](AbstractService& service, const Value& reply) {
        if (!completion) return;
        // With no reply at all, the service's refusal is reported instead.
        if (reply.isNone()) return completion(false, service.refusal(), std::nullopt);
        if (!ServerReply::bodyNotNull(reply)) return completion(false, reply, std::nullopt);
        completion(true, reply, changeJSonToTestArrayByDB(reply["Body"]));
    });
    auto body = mockexam::request(QBHelper::getSubjectEName(), keywords, sbjs);
    examService->doPostGetVirtualExam(ServerApi::apiUrl("1.0/json/exam/VirtualExam"), body.toJson());
}
