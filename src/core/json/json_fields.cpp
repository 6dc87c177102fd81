/*
 * Turns JSON text into a value tree and copies single values out of it, reporting failures as
 * returned errors, since parse catches the library's exceptions. The readers and shape checks work
 * on values from that tree and test the type before any conversion, so a mismatch becomes an error
 * naming the field.
 */
#include "core/json/json_fields.h"

#include <limits>

namespace orvane::json {

namespace {

Error typeError(std::string_view name, const char* expected)
{
    return Error(std::string(name) + ": expected " + expected);
}

} // namespace

Result<Value> parse(std::string_view text)
{
    try {
        return {Value::parse(text.begin(), text.end()), {}};
    } catch (const Value::parse_error& e) {
        // For the text {x} the parser stops at byte 2, below the length 3, and the message names
        // offset 1.
        if (e.byte >= text.size())
            return Result<Value>::failure(Error("unexpected end of JSON input"));
        // The parser counts from 1.
        return Result<Value>::failure(Error("invalid JSON at offset " + std::to_string(e.byte ? e.byte - 1 : 0)));
    } catch (const Value::exception&) {
        // A number too large for a double, such as 1e999, lands here: the library throws it as
        // out_of_range, which carries no byte position.
        return Result<Value>::failure(Error("invalid JSON"));
    }
}

Error readString(const Value& v, std::string_view name, std::string& target)
{
    if (v.is_null())
        return {};
    if (!v.is_string())
        return typeError(name, "a string");
    target = v.get<std::string>();
    return {};
}

Error readBool(const Value& v, std::string_view name, bool& target)
{
    if (v.is_null())
        return {};
    if (!v.is_boolean())
        return typeError(name, "a boolean");
    target = v.get<bool>();
    return {};
}

Error readInt64(const Value& v, std::string_view name, std::int64_t& target)
{
    if (v.is_null())
        return {};
    // Must come before the signed branch: the library stores non-negative literals as unsigned,
    // and is_number_integer is true for them too. Without the range check 9223372036854775808
    // would turn negative in the cast.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return typeError(name, "an integer within 64 bits");
        target = static_cast<std::int64_t>(u);
        return {};
    }
    if (v.is_number_integer()) {
        target = v.get<std::int64_t>();
        return {};
    }
    return typeError(name, "an integer");
}

Error expectObject(const Value& v, std::string_view name)
{
    if (v.is_null() || v.is_object())
        return {};
    return typeError(name, "an object");
}

Error expectArray(const Value& v, std::string_view name)
{
    if (v.is_null() || v.is_array())
        return {};
    return typeError(name, "a list");
}

} // namespace orvane::json
