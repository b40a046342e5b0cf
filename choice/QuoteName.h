#pragma once
// An exam series as the server sends it: "Key" (display name), "Value" (series id, the argument
// of the subject-list request) and "seriesType" (decimal text, 1 to 4; the series screen sets
// "4" on every record it shows). Other keys stay as they came.
#include <string>
#include <vector>

#include "platform/os/Value.h"

struct QuoteName {
    os::Value dict = os::Value::object();

    QuoteName() = default;
    explicit QuoteName(os::Value record) : dict(std::move(record)) {}

    std::string Key() const { return dict["Key"].stringValue(); }
    std::string Value() const { return dict["Value"].stringValue(); }
    // The integer value of "seriesType" (0 when missing).
    int seriesType() const { return static_cast<int>(dict["seriesType"].intValue()); }
    void setSeriesType(int type) { dict.set("seriesType", std::to_string(type)); }

    // The one series the application knows without asking: "Quenlow", "quenlowexam".
    static QuoteName builtIn();
    static std::vector<QuoteName> builtInList() { return {builtIn()}; }
    // The dictionaries of a list, in their order.
    static std::vector<QuoteName> list(const os::Value& list);
    static os::Value toList(const std::vector<QuoteName>& list);
};
