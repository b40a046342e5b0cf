/*
 * Text form of JSON strings and numbers for the question shapes.
 */
#include "core/store/QuestionObjects.h"

std::optional<std::string> textFormOf(const os::Value& v) {
    if (v.isString() || v.isNumber()) return v.stringValue();
    return std::nullopt;
}
