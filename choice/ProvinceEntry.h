#pragma once
// One province (region) of a series with its subjects, an element of the subject-list reply's
// "Body": "Province", "QuoteDetails" (the subjects) and "seriesType" (set by the request). The
// province "无分类" marks a series that is not divided by region.
#include <optional>
#include <string>
#include <vector>

#include "choice/QuoteProduct.h"
#include "platform/os/Value.h"

struct ProvinceEntry {
    static constexpr const char* kUnclassified = "无分类";

    os::Value dict = os::Value::object();

    ProvinceEntry() = default;
    explicit ProvinceEntry(os::Value record) : dict(std::move(record)) {}

    std::string Province() const { return dict["Province"].stringValue(); }
    // The subjects that can be offered.
    std::vector<QuoteProduct> QuoteDetails() const { return QuoteProduct::offered(dict["QuoteDetails"]); }
    int seriesType() const { return static_cast<int>(dict["seriesType"].intValue()); }

    // The dictionaries of a reply's "Body", in their order.
    static std::vector<ProvinceEntry> list(const os::Value& body);
    // The first entry of the list whose province is "无分类".
    static std::optional<ProvinceEntry> unclassified(const std::vector<ProvinceEntry>& list);
};
