#pragma once

// Decoding JSON documents into plain records the way the server's and the launcher's files expect: unknown keys
// are ignored, null leaves a field as it is, and a value of the wrong type fails the whole document.

#include "base/error.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::json {

using Value = nlohmann::json;

// Parses a whole document. Errors read "unexpected end of JSON input" or "invalid JSON at offset N".
Result<Value> parse(std::string_view text);

// Each reader leaves the target untouched when the value is null and fails when it has another type. `name` is
// used in the error ("size: expected an integer").
Error readString(const Value& v, std::string_view name, std::string& target);
Error readBool(const Value& v, std::string_view name, bool& target);
Error readInt64(const Value& v, std::string_view name, std::int64_t& target);

// Fails unless the value is an object (null is accepted as an empty object).
Error expectObject(const Value& v, std::string_view name);
// Fails unless the value is an array (null is accepted as an empty array).
Error expectArray(const Value& v, std::string_view name);

} // namespace orvane::json
