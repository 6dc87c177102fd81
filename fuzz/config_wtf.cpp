// The game's WTF/Config.wtf as PLAY rewrites it: the realm name and the account name lines, every other line kept.

#include "core/gamefiles/line_edit.h"
#include "core/launch/launch.h"
#include "core/realm/realm.h"
#include "platform/files.h"
#include "scratch_folder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    namespace fs = std::filesystem;
    static const fs::path client = [] {
        const fs::path folder = fuzz::scratchFolder() / "client";
        fs::create_directories(folder / "Data" / "enUS");
        fs::create_directories(folder / "WTF");
        return folder;
    }();
    const fs::path config = client / "WTF" / "Config.wtf";
    fuzz::expect(
        platform::writeWholeFile(config, std::string_view(reinterpret_cast<const char*>(data), size), 0600).ok(),
        "Config.wtf is written");

    fuzz::expect(configureRealmFiles(client.string(), "logon.orvane.example", "Orvane PTR").ok(),
                 "the realm is written");
    fuzz::expect(rememberAccountName(client.string(), "player").ok(), "the account name is written");
    const std::string written = platform::readWholeFile(config).value;
    // Writing the same choices again changes nothing: each choice is one line, found again where it was put.
    fuzz::expect(replaceOrAppendLine(replaceOrAppendLine(written, "set realmname ", "SET realmName \"Orvane PTR\""),
                                     "set accountname ", "SET accountName \"player\"") == written,
                 "writing the same realm and account again changes nothing");
    const std::string crlf = "\r\n" + written + "\r\n";
    fuzz::expect(crlf.find("\r\nSET realmName \"Orvane PTR\"\r\n") != std::string::npos &&
                     crlf.find("\r\nSET accountName \"player\"\r\n") != std::string::npos,
                 "both lines stand on lines of their own");
    return 0;
}
