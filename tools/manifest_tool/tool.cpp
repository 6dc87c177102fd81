/*
 * Turns a command's parsed options into checked values and ends the command with its output or an
 * error. Lookups go through option, which keeps an option that was not given apart from one with a
 * bad value: durationOption and numberOption answer the first with the caller's fallback and the
 * second with an error. The readers hand problems back as a Result, and a command passes them to
 * failure for its exit code. Key files are tested for the PEM public form before use, so that one
 * half of a key pair is not taken for the other.
 */
#include "manifest_tool/tool.h"

#include "publish/publish.h"
#include "publish/statements.h"

#include "base/paths.h"
#include "base/text.h"
#include "core/crypto/base64.h"
#include "core/manifest/manifest.h"

#include <charconv>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace orvane::publish::tool {

const std::string* option(const Options& options, std::string_view name)
{
    const auto it = options.find(name);
    // The pointer leads into the map itself, so it holds only while the options live and the entry
    // stays in place.
    return it != options.end() ? &it->second : nullptr;
}

std::vector<std::string> allOf(const Options& options, std::string_view name)
{
    std::vector<std::string> values;
    // Equal keys of a multimap keep their order of insertion, so the values come out as they were
    // added.
    for (auto [it, end] = options.equal_range(name); it != end; ++it)
        values.push_back(it->second);
    return values;
}

bool given(const Options& options, std::string_view name)
{
    return options.find(name) != options.end();
}

int failure(const Error& error)
{
    std::cerr << program << ": " << error.text() << '\n';
    return exitFailure;
}

int emit(const Options& options, std::string_view text)
{
    if (const std::string* out = option(options, "out")) {
        if (Error e = writeFileBytes(pathFromUtf8(*out), text); e.failed())
            return failure(e);
        return 0;
    }
    std::cout << text;
    std::cout.flush();
    // Buffered output may fail only when it is flushed, for instance on a full disk, so the stream
    // is tested after the flush and not before.
    if (!std::cout)
        return failure(Error("cannot write the standard output"));
    return 0;
}

Result<std::string> readText(std::string_view file)
{
    return readFileBytes(pathFromUtf8(file));
}

std::string acceptedFiles()
{
    std::string text = "the launcher accepts only " + std::string(managedArchivePath) + " and files under ";
    const std::size_t folders = std::size(managedAddonFolders);
    // Testing for the first folder before the last keeps a single folder free of "and": one gives
    // "a/", two give "a/ and b/", three give "a/, b/ and c/".
    for (std::size_t i = 0; i < folders; ++i)
        text += std::string(i == 0             ? ""
                            : i + 1 == folders ? " and "
                                               : ", ") +
                std::string(managedAddonFolders[i]) + "/";
    return text + ", each of at most " + std::to_string(maxManagedFileSize / (1024 * 1024)) + " MiB (" +
           std::to_string(maxManagedFileSize) + " bytes)";
}

Result<std::string> readPrivateKey(const Options& options, std::string_view name, std::string_view command)
{
    // The option must have been given: the pointer is followed without a test.
    const std::string& file = *option(options, name);
    Result<std::string> key = readText(file);
    if (!key.ok())
        return key;
    if (holdsPublicKey(key.value))
        return Result<std::string>::failure(Error(file + " holds a public key; " + std::string(command) +
                                                  " needs the private key keygen wrote with --private-key"));
    // Trimming drops the line end a text file usually has. Whether the rest decodes to a key is
    // not tested here; loadPrivateKey does that when the key is used.
    return {std::string(trimSpace(key.value)), {}};
}

Result<std::string> publicKeyArgument(std::string_view text)
{
    const auto isKey = [](std::string_view candidate) {
        const std::optional<std::string> raw = decodeBase64(candidate);
        return raw && raw->size() == 32;
    };
    const std::string trimmed(trimSpace(text));
    // Text that decodes to 32 bytes is taken as the key before the file system is asked, so a file
    // of such a name is not opened.
    if (isKey(trimmed))
        return {trimmed, {}};
    std::error_code ec;
    // With the error code passed, a path that cannot be examined counts as no file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(pathFromUtf8(trimmed), ec))
        return Result<std::string>::failure(
            Error(quote(trimmed) + " is neither a public key (44 characters of Base64, as keygen prints it) nor a "
                                   "file holding one"));
    Result<std::string> file = readText(trimmed);
    if (!file.ok())
        return file;
    // A private key file holds 44 characters of Base64 as well: only the PEM form is surely a public key.
    if (!holdsPublicKey(file.value))
        return Result<std::string>::failure(Error(trimmed +
                                                  " holds no PEM public key (keygen --public-key writes one); "
                                                  "a file of Base64 text alone may be a private key"));
    Result<std::string> key = publicKeyFromPem(file.value);
    return key.ok() ? key : Result<std::string>::failure(Error::wrap(trimmed, key.error));
}

Result<std::chrono::seconds> durationOption(const Options& options, std::string_view name,
                                            std::chrono::seconds fallback)
{
    const std::string* text = option(options, name);
    if (!text)
        return {fallback, {}};
    const std::optional<std::chrono::seconds> duration = parseDuration(*text);
    if (!duration)
        return Result<std::chrono::seconds>::failure(Error(
            "--" + std::string(name) + " needs a length of time such as 7d, 36h, 90m or 3600s, not " + quote(*text)));
    return {*duration, {}};
}

Result<std::int64_t> numberOption(const Options& options, std::string_view name, std::int64_t least,
                                  std::int64_t fallback)
{
    const std::string* text = option(options, name);
    if (!text)
        return {fallback, {}};
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // Parsing stops at the first character that is no digit, so "12x" yields 12 with the end short
    // of the text and is refused. Empty text, a leading "+" or space, and a number too large for
    // 64 bits set the error code. The fallback is not held against `least`.
    if (ec != std::errc() || end != text->data() + text->size() || value < least)
        return Result<std::int64_t>::failure(Error("--" + std::string(name) + " needs a whole number from " +
                                                   std::to_string(least) + ", not " + quote(*text)));
    return {value, {}};
}

} // namespace orvane::publish::tool
