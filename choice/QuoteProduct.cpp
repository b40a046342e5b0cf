/*
 * Filters subject records down to those whose Value can serve as a file or folder name, and turns
 * subject lists back into value arrays for storing.
 */
#include "choice/QuoteProduct.h"

#include "core/subject/SubjectHolder.h"

// A non-object item fails before its name is checked, so a list's stray entries are dropped here.
bool QuoteProduct::isOffered() const { return dict.isObject() && SubjectHolder::isSafeName(Value()); }

std::vector<QuoteProduct> QuoteProduct::offered(const os::Value& list) {
    std::vector<QuoteProduct> out;
    for (const auto& item : list.items()) {
        QuoteProduct p(item);
        if (p.isOffered()) out.push_back(std::move(p));
    }
    return out;
}

std::vector<QuoteProduct> QuoteProduct::offered(const std::vector<QuoteProduct>& list) {
    std::vector<QuoteProduct> out;
    for (const auto& p : list)
        if (p.isOffered()) out.push_back(p);
    return out;
}

os::Value QuoteProduct::toList(const std::vector<QuoteProduct>& list) {
    os::Value out = os::Value::array();
    for (const auto& p : list) out.push_back(p.dict);
    return out;
}
