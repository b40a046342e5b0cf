#pragma once
// The dynamic value of server replies, property lists and session dictionaries.
// A missing key (None) and JSON null (Null) are different values.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace os {

using Data = std::vector<std::uint8_t>;

struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
};

class Value {
public:
    enum class Type { None, Null, Bool, Int, Real, String, Data, Date, Array, Object };
    using Array = std::vector<Value>;
    using Object = std::map<std::string, Value>;

    Value() = default;
    Value(std::nullptr_t) : v_(NullTag{}) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(long long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(unsigned long long i) : v_(static_cast<std::int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s ? s : "")) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(os::Data d) : v_(std::move(d)) {}
    Value(os::Date d) : v_(d) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Object o) : v_(std::move(o)) {}

    static Value null() { return Value(nullptr); }
    static Value array(std::initializer_list<Value> items = {}) { return Value(Array(items)); }
    static Value object(std::initializer_list<std::pair<const std::string, Value>> members = {}) {
        return Value(Object(members));
    }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNone() const { return type() == Type::None; }  // missing
    bool isNull() const { return type() == Type::Null; }  // JSON null
    bool isNoneOrNull() const { return isNone() || isNull(); }
    bool isBool() const { return type() == Type::Bool; }
    bool isInt() const { return type() == Type::Int; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInt() || isReal() || isBool(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    // Lenient readings in the manner of the phone's number and text objects: a number from a
    // numeric text, a text from a number; anything else reads as 0, "" or false.
    std::string stringValue() const;
    std::int64_t intValue() const;
    double doubleValue() const;
    bool boolValue() const;  // numbers != 0; texts "1", "YES", "true" (any case) and numbers in text

    // Strict access: an empty value of the kind when the type differs.
    const std::string& str() const;
    const Array& items() const;
    const Object& members() const;
    const os::Data& data() const;
    os::Date date() const;
    Array& mutableItems();     // makes this an array when it is not one
    Object& mutableMembers();  // makes this an object when it is not one

    // Objects. Reading never inserts: a missing key gives None. member() gives the member to
    // write, making this value an object and the member None when they are not there yet.
    const Value& operator[](const std::string& key) const;
    const Value& operator[](const char* key) const { return (*this)[std::string(key)]; }
    Value& member(const std::string& key);
    Value& set(const std::string& key, Value v) { return member(key) = std::move(v); }
    bool contains(const std::string& key) const;
    void erase(const std::string& key);

    // Arrays. Reading past the end gives None; item() grows the array to write.
    const Value& at(size_t i) const;
    Value& item(size_t i);
    void push_back(Value v);
    size_t size() const;  // items, members, or 0
    bool empty() const { return size() == 0; }

    // JSON text. Parsing gives nothing for malformed text. Writing skips None members;
    // data is written as Base64 text and dates as ISO 8601 text.
    static std::optional<Value> parseJson(std::string_view text);
    std::string toJson(bool pretty = false) const;

    bool operator==(const Value& o) const { return v_ == o.v_; }

private:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    std::variant<std::monostate, NullTag, bool, std::int64_t, double, std::string, os::Data, os::Date, Array, Object> v_;
};

std::string describe(Value::Type t);

// Whether JSON text nests arrays and objects no deeper than maxDepth (brackets in strings do not
// count): a cheap look before parsing input from outside, which is flat.
bool jsonDepthWithin(std::string_view text, int maxDepth);

}  // namespace os
