#pragma once

#include "base/error.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// What the commands of orvane-manifest share: their parsed options, their exits and the files they read.
namespace orvane::publish::tool {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

constexpr std::string_view program = "orvane-manifest";

// Every option by name; the few that may be repeated (--root, --manifest, --release) keep their values in order.
using Options = std::multimap<std::string, std::string, std::less<>>;

// The first value of the option, none when it was not given.
const std::string* option(const Options& options, std::string_view name);
std::vector<std::string> allOf(const Options& options, std::string_view name);
bool given(const Options& options, std::string_view name);

// "orvane-manifest: <message>" on the standard error; exit 1.
int failure(const Error& error);
// The message, then the usage of the command it concerns (or of every command); exit 2.
int usageError(const std::string& message, std::string_view commandName = {});
// The text goes to --out when given, byte for byte, or else to the standard output.
int emit(const Options& options, std::string_view text);

Result<std::string> readText(std::string_view file);
// The files the launcher takes from a manifest, from its own rules, for the help and the refusals of build.
std::string acceptedFiles();
// The private key in the file the option names, refusing a public key file for it.
Result<std::string> readPrivateKey(const Options& options, std::string_view name, std::string_view command);
// A public key given on the command line: its 44-character text, or keygen's PEM public key file. A file of the
// text alone is refused: it is the form of a private key file.
Result<std::string> publicKeyArgument(std::string_view text);
// The option's duration ("7d", "36h", "90m", "3600s"), or the fallback when it was not given.
Result<std::chrono::seconds> durationOption(const Options& options, std::string_view name,
                                            std::chrono::seconds fallback);
// The option's whole number from `least`, or the fallback when it was not given.
Result<std::int64_t> numberOption(const Options& options, std::string_view name, std::int64_t least,
                                  std::int64_t fallback);

int keygen(const Options& options);
int keysNew(const Options& options);
int keysSign(const Options& options);
int keysShow(const Options& options);
int signRelease(const Options& options);
int build(const Options& options);
int signPayload(const Options& options);
int verify(const Options& options);

} // namespace orvane::publish::tool
