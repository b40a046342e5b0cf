/*
 * One pass builds a new array, copying an element only when it is an array of size three and its
 * inner loop finds every part a string; the order of the body is kept.
 */
#include "home/Announcements.h"

os::Value announcements(const os::Value& body) {
    os::Value out = os::Value::array();
    for (const auto& item : body.items()) {
        bool triple = item.isArray() && item.size() == 3;
        for (const auto& part : item.items()) triple = triple && part.isString();
        if (triple) out.push_back(item);
    }
    return out;
}
