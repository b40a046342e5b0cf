#pragma once
// A subject as the server sends it: "Key" (display name), "Value" (English application name:
// the bank file, the picture and download folders and the subject segment of server paths) and
// "Count" (registrations, a number or a text). Other keys stay as they came: the record is
// stored whole.
#include <string>
#include <vector>

#include "platform/os/Value.h"

struct QuoteProduct {
    os::Value dict = os::Value::object();

    QuoteProduct() = default;
    explicit QuoteProduct(os::Value record) : dict(std::move(record)) {}

    std::string Key() const { return dict["Key"].stringValue(); }
    std::string Value() const { return dict["Value"].stringValue(); }
    std::string Count() const { return dict["Count"].stringValue(); }

    // A subject can be offered only when its Value is a safe name, for it becomes file and
    // folder names.
    bool isOffered() const;
    // The dictionaries of a list that can be offered, in their order.
    static std::vector<QuoteProduct> offered(const os::Value& list);
    static std::vector<QuoteProduct> offered(const std::vector<QuoteProduct>& list);
    static os::Value toList(const std::vector<QuoteProduct>& list);
};
