// orvane-manifest: makes the keys, the payload and the signed envelope of the launcher's manifest, and checks an
// envelope before it goes on the web server.

#include "manifest_tool/tool.h"

#include "publish/publish.h"
#include "site/demo_world.h"
#include "site/static_site.h"

#include "build_config.h"

#include "base/paths.h"
#include "base/text.h"
#include "platform/process.h"
#include "platform/running_mark.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvane::publish::tool {

namespace {

// Opens the full help only. The help of a single command starts with a usage line that helpFor or
// usageError builds.
constexpr std::string_view introText = R"(usage: orvane-manifest <command> [options]

Makes and checks the Ed25519-signed manifest the Orvane launcher downloads, and the keys that sign it
(docs/security.md: the roles, the formats and the key ceremony).

commands:
)";

// Like the help of every row in the command table, this text begins with two spaces, which indent
// it in the full help. helpFor and usageError cut them off with substr(2) and put the program's
// name in their place, so a text without them would lose its first two letters.
constexpr std::string_view keygenHelp =
    R"(  keygen --private-key FILE [--public-key FILE] [--role root|manifest|release]
      Makes a new key pair. Writes the private key to FILE, which must not exist yet and is made readable
      by you alone; keep it off the web server. Prints the public key: the 44-character text the launcher
      is built with and the keys statements name. With --public-key, also writes it to that file as a PEM
      public key, which --root, --manifest and --release take as well. --role says where the key goes:
      a root key into ORVANE_ROOT_PUBLIC_KEYS and keys new --root, a manifest key into keys new --manifest,
      a release key into keys new --release (docs/security.md, the key ceremony).
)";

// --root, --root-threshold and --manifest look required here but are optional in the command
// table, because keysNew asks for them only when --previous is missing.
constexpr std::string_view keysNewHelp =
    R"(  keys new --out FILE [--previous FILE] [--version N] --expires-in DURATION --root PUB...
        --root-threshold T --manifest PUB... [--manifest-threshold T] [--release PUB...]
        [--release-threshold T]
      Adds a new, unsigned keys statement after the statements of the --previous file (none: the first,
      version 1) and writes them all to FILE, which may be the --previous file itself. The version is the
      one after the newest (--version must say that one). PUB is a public key or keygen's public key
      file; give the option once for each key. With --previous, the roles left out stay as they were.
      Thresholds default to 1 (the previous statement's with --previous). DURATION: 365d, 36h, 90m,
      3600s. The newest statement must be complete (keys sign) before another is added.
)";

constexpr std::string_view keysSignHelp = R"(  keys sign --keys FILE --key PRIVATE_KEY_FILE
      Adds the root key's signature to the newest statement of FILE. A launcher takes a statement signed
      by a threshold of the root keys of the one before it and by a threshold of its own: the key must be
      one of those, and may sign once.
)";

constexpr std::string_view keysShowHelp = R"(  keys show --keys FILE
      Prints each statement of FILE with its keys and who signed it, and whether a launcher built with the
      first statement's root keys walks the chain to the newest; fails when it does not.
)";

constexpr std::string_view signReleaseHelp =
    R"(  sign-release --key PRIVATE_KEY_FILE --platform windows|linux --launcher-file FILE
        --launcher-version V --out FILE.sig
      Signs a launcher release with a release key, once FILE is that version of the launcher for that
      platform (as build checks it), into FILE.sig: the platform, version, size, SHA-256 and the
      signatures. Run again with another key and the same FILE.sig, it adds that key's signature. build
      takes the file with --launcher-signature or --linux-launcher-signature.
)";

// commandHelp adds a paragraph on the accepted files after this text, indented by six spaces like
// the lines here.
constexpr std::string_view buildHelp =
    R"(  build --folder DIR --base-url URL --version LABEL [--launcher-version V --launcher-url URL
        --launcher-file FILE [--launcher-signature FILE.sig]] [--linux-launcher-version V
        --linux-launcher-url URL --linux-launcher-file FILE [--linux-launcher-signature FILE.sig]]
        [--realms FILE] [--default-environment ID] [--server HOST [--channel NAME]
        [--expires-in DURATION] (--sequence N | --previous ENVELOPE)] [--out FILE]
      Prints the payload: every file under DIR, sorted by its path, with its size, SHA-256 and its
      address under URL. The three --launcher options go together and describe the Windows launcher
      release, the three --linux-launcher options the Linux one. V is numbers and dots (2.7.0), and
      FILE must be that version of the launcher: a Windows program whose version resource says V, or
      a Linux program built as V (its version marker); "2.7" and "2.7.0.0" are one version. A .sig of
      sign-release adds the release's signatures; it must be of that platform, version and file.
      The realms file holds a list of {"id", "name", "realmlist", "realm_name"} objects, or an object
      with such a "realms" list and a "default_environment". The addresses are https:// addresses.
      --server (the host name of the update address), --channel (live by default) and --expires-in (7d
      by default) write the freshness keys that launchers checking keys statements require, with the
      sequence N, or the one after the --previous envelope's (1 when it has none); each launcher release
      then needs its .sig. Without --server the payload is of the form older launchers read.
)";

constexpr std::string_view signHelp =
    R"(  sign --key PRIVATE_KEY_FILE --payload FILE [--keys FILE [--legacy-key PRIVATE_KEY_FILE]] [--out FILE]
      Prints the envelope: the payload file's exact bytes and their signature, both in Base64. With
      --keys (the statements of keys new), the envelope for launchers that check keys statements: signed
      by --key, which must be a manifest key of the newest statement, carrying the statements, with the
      signature older launchers check by --legacy-key (--key by default). The payload needs its
      freshness keys (build --server) and launcher releases signed by the statement's release keys.
)";

constexpr std::string_view verifyHelp =
    R"(  verify --envelope FILE (--public-key BASE64 | --root PUB... --root-threshold T --server HOST
        [--channel NAME] [--state FILE] [--platform windows|linux] [--public-key BASE64])
      With --public-key alone: prints the payload when the envelope's signature verifies under the
      public key and the payload is well formed. With --root: reports every check a launcher built
      with those root keys makes, one line each, "ok" or the reason (statements, their expiry, the
      manifest key, the payload's rules, sequence, expiry, server, channel, each platform's release,
      the signature older launchers check, under --public-key when given), then each platform's
      launcher's verdict, and fails when any check does. --state is a launcher's update-trust-*.json,
      whose statement, sequence and release version the envelope must not go below; --platform keeps
      to the platform of that launcher. The channel is live unless given.
)";

// fullHelp places this after the verify entry. It belongs to no row of the table, so the help of a
// single command does not show it.
constexpr std::string_view checksNote = R"(
  build, sign and verify run the launcher's own manifest checks (allowed paths and names, file
  sizes, realms, default environment, launcher release) and fail, naming the rule and the file,
  on a manifest the launcher would refuse.
)";

// The default port named here is the fallback that serve passes to portOption; the two must change
// together.
constexpr std::string_view serveHelp = R"(  serve --folder DIR --cert FILE --key FILE [--port N] [--address IP]
      Serves the folder over HTTPS, as the web server would, to preview a release before it is
      uploaded: GET and HEAD of the files inside DIR, with byte ranges, and nothing outside it.
      FILE are the server's PEM certificate and key. The port defaults to 8443 (0 takes a free
      one), the address to 127.0.0.1; a port another program already listens on is refused.
      Prints the address, then one line per request; runs until stopped (Ctrl+C).
)";

constexpr std::string_view demoWorldHelp =
    R"(  demo-world --out DIR [--port N] [--launcher-version V [--launcher-file FILE]
        [--linux-launcher-file FILE]]
      Makes a whole server world in the new folder DIR for a demo build of the launcher: its keys (two
      root keys, a manifest key that is also the legacy publisher key, a release key, the keys
      statement), client files and their signed manifest with two realms, news, an addon catalogue and
      search with their archives, a certificate authority and the server's certificate, a game folder
      with a stand-in Wow.exe, and launcher.json, which points a demo build at the world. Serve
      DIR/site with DIR/tls/server.pem and DIR/tls/server-key.pem on the port the world was made for
      (DIR/server-port). The manifest announces launcher V (by default the version of this tool) for
      Windows and Linux, signed by the release key; with --launcher-file it offers FILE, unchecked, as
      that Windows release, and with --linux-launcher-file that Linux release, which a launcher older
      than V downloads and installs. The manifest expires in 30 days.
)";

// help has no row in the command table: run answers it before it looks a command up, and fullHelp
// appends this text itself.
constexpr std::string_view helpHelp = R"(  help [COMMAND]
      Prints this text, or one command's (as does COMMAND --help).
)";

constexpr std::string_view optionsNote = R"(
Options take their value as the next argument or after "=" (--version=1.2). With --out the text is
written to FILE instead of the standard output. Exit status: 0 done, 1 failed, 2 wrong usage.
)";

// One row of the command table, used both to parse and to print help. parseOptions makes sure that
// the required options are present before run is called, which is why the command functions
// dereference option(options, "...") for them without a null check. Moving a name from required to
// optional therefore needs a check in the function.
struct Command {
    // May hold two words, such as "keys new"; commandWords decides how many arguments the name
    // takes up.
    std::string_view name;
    // Option names are listed without their leading dashes, as parseOptions compares them.
    std::vector<std::string_view> required;
    std::vector<std::string_view> optional;
    int (*run)(const Options&);
    std::string_view help;
    // A repeatable name must stand in optional too, since parseOptions refuses unlisted names
    // before it looks here. The empty default lets most rows leave the field out.
    std::vector<std::string_view> repeatable = {}; // of the optional ones
};

const Command* findCommand(std::string_view name);

// Words of a paragraph filled into lines of at most 100 columns, each indented.
std::string filled(std::string_view text, std::string_view indent)
{
    std::string out;
    std::string line(indent);
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        // find gives npos after the last word; min turns that into the end of the text, and the
        // step past it ends the loop.
        const std::size_t space = std::min(text.find(' ', at), text.size());
        // Skips the empty piece between two spaces in a row.
        if (space > at)
            words.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    for (const std::string_view word : words) {
        // The 1 stands for the space before the word, and the line's size includes the indent. At
        // 95 columns a word of 4 letters still fits (95 + 1 + 4 = 100), while one of 5 starts a
        // new line. The first test keeps a word that is too long by itself from producing an empty
        // line: it gets its own line, unbroken.
        if (line.size() > indent.size() && line.size() + 1 + word.size() > 100) {
            out += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + std::string(word);
    }
    // The loop only stores a line when the next one begins, so the last line is added here.
    return out + line + "\n";
}

// The list of accepted files comes from acceptedFiles() when the help is printed, so the help text
// does not hold a second copy of it.
std::string commandHelp(const Command& command)
{
    std::string text(command.help);
    if (command.name == "build")
        text += filled("Of the files under DIR, " + acceptedFiles() + ".", "      ");
    return text;
}

std::string fullHelp();

// serve and demoWorld are defined below the table, which needs their addresses.
int serve(const Options& options);
int demoWorld(const Options& options);

// The order of the rows is the order of the full help. An option has to be listed here before its
// function can see it: parseOptions refuses names that are not in the row. Each row gives name,
// required options, optional ones, function and help, and for some the repeatable options.
const Command commands[] = {
    {"keygen", {"private-key"}, {"public-key", "role"}, keygen, keygenHelp},
    {"keys new",
     {"out", "expires-in"},
     {"previous", "version", "root", "root-threshold", "manifest", "manifest-threshold", "release",
      "release-threshold"},
     keysNew,
     keysNewHelp,
     {"root", "manifest", "release"}},
    {"keys sign", {"keys", "key"}, {}, keysSign, keysSignHelp},
    {"keys show", {"keys"}, {}, keysShow, keysShowHelp},
    {"sign-release", {"key", "platform", "launcher-file", "launcher-version", "out"}, {}, signRelease, signReleaseHelp},
    {"build",
     {"folder", "base-url", "version"},
     {"launcher-version", "launcher-url", "launcher-file", "launcher-signature", "linux-launcher-version",
      "linux-launcher-url", "linux-launcher-file", "linux-launcher-signature", "realms", "default-environment",
      "server", "channel", "expires-in", "sequence", "previous", "out"},
     build,
     buildHelp},
    {"sign", {"key", "payload"}, {"keys", "legacy-key", "out"}, signPayload, signHelp},
    {"verify",
     {"envelope"},
     {"public-key", "root", "root-threshold", "server", "channel", "state", "platform"},
     verify,
     verifyHelp,
     {"root"}},
    {"serve", {"folder", "cert", "key"}, {"port", "address"}, serve, serveHelp},
    {"demo-world",
     {"out"},
     {"port", "launcher-version", "launcher-file", "linux-launcher-file"},
     demoWorld,
     demoWorldHelp},
};

// Matches the whole name, so "keys" alone finds nothing. The pointer leads into the static table
// and stays valid for the whole run. It is null for an unknown or empty name, which usageError
// answers with the full help.
const Command* findCommand(std::string_view name)
{
    for (const Command& command : commands)
        if (!name.empty() && command.name == name)
            return &command;
    return nullptr;
}

std::string fullHelp()
{
    std::string text(introText);
    for (const Command& command : commands) {
        text += commandHelp(command);
        if (command.name == "verify")
            text += checksNote;
        text += "\n";
    }
    return text + std::string(helpHelp) + std::string(optionsNote);
}

// Returns the fallback when --port is missing: 8443 for serve, 0 for demo-world.
Result<int> portOption(const Options& options, int fallback)
{
    const std::string* text = option(options, "port");
    if (!text)
        return {fallback, {}};
    int port = -1;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), port);
    // The whole text must be a number. "80x" stops before its end, an empty text or "+80" does not
    // parse, and a number too large for int sets ec. "-1" does parse and is caught by the range
    // check; 0 and 65535 pass.
    if (ec != std::errc() || end != text->data() + text->size() || port < 0 || port > 65535)
        return Result<int>::failure(Error("--port needs a number from 0 to 65535, not " + quote(*text)));
    return {port, {}};
}

// Reads the certificate and key, checks the folder, binds, prints the address and then stays in
// the server's loop. Everything that can be wrong with the input is reported before the address is
// printed.
int serve(const Options& options)
{
    const Result<int> port = portOption(options, 8443);
    if (!port.ok())
        return usageError(port.error.text(), "serve");
    const Result<std::string> certificate = readText(*option(options, "cert"));
    if (!certificate.ok())
        return failure(certificate.error);
    const Result<std::string> key = readText(*option(options, "key"));
    if (!key.ok())
        return failure(key.error);

    site::ServeOptions serveWith;
    serveWith.folder = pathFromUtf8(*option(options, "folder"));
    if (const std::string* address = option(options, "address"))
        serveWith.address = *address;
    serveWith.port = port.value;
    serveWith.certificatePem = certificate.value;
    serveWith.keyPem = key.value;
    // std::endl flushes after each request, so the lines show up at once even when the output goes
    // to a file or a pipe.
    serveWith.log = [](const std::string& line) { std::cout << line << std::endl; };
    std::error_code ec;
    // With the error code, a missing or unreachable folder gives false and the message below
    // instead of an exception.
    if (!std::filesystem::is_directory(serveWith.folder, ec))
        return failure(Error(quote(*option(options, "folder")) + " is not a folder"));
    // Copied because serveWith is moved into bind, and the address is still needed for the message
    // afterwards.
    const std::string address = serveWith.address;
    Result<std::unique_ptr<site::StaticSite>> server = site::StaticSite::bind(std::move(serveWith));
    if (!server.ok())
        return failure(server.error);
    // Prints the port the server reports and not the option's value: with --port 0 the number is
    // known only after binding.
    std::cout << "serving " << *option(options, "folder") << " at https://" << address << ":" << server.value->port()
              << "/" << std::endl;
    server.value->serve();
    return 0;
}

// Turns the options into DemoWorldOptions and leaves the work to makeDemoWorld. The port printed
// at the end is the one in its result, since the option may be missing or 0.
int demoWorld(const Options& options)
{
    const Result<int> port = portOption(options, 0);
    if (!port.ok())
        return usageError(port.error.text(), "demo-world");
    site::DemoWorldOptions world;
    world.folder = pathFromUtf8(*option(options, "out"));
    world.port = port.value;
    const std::string* version = option(options, "launcher-version");
    // Without --launcher-version the world announces the version this tool was built with.
    world.launcherVersion = version ? *version : build::launcherVersion;
    if (const std::string* file = option(options, "launcher-file"))
        world.launcherFile = pathFromUtf8(*file);
    if (const std::string* file = option(options, "linux-launcher-file"))
        world.linuxLauncherFile = pathFromUtf8(*file);
    const Result<site::DemoWorld> made = site::makeDemoWorld(world);
    if (!made.ok())
        return failure(made.error);
    std::cout << "demo world in " << *option(options, "out") << " for port " << made.value.port << "; publisher key "
              << made.value.publicKey << std::endl;
    return 0;
}

// Exact matches only: "--help=build" is not a request for help and ends in parseOptions as an
// unknown option.
bool asksForHelp(std::string_view arg)
{
    return arg == "--help" || arg == "-h";
}

// "--name value" and "--name=value"; each option at most once but the command's repeatable ones. The error is the
// usage message.
std::optional<std::string> parseOptions(const Command& command, const std::vector<std::string>& args, Options& options)
{
    const auto listed = [](const std::vector<std::string_view>& list, std::string_view name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Refuses anything that is not two dashes and at least one more character, so a bare "--"
        // or "-x" is an error and not skipped.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
            return "unexpected argument " + quote(arg) + " for " + std::string(command.name);
        const std::size_t equals = arg.find('=');
        // Splits at the first "=", so a value may contain others: "--out=a=b" gives the name "out"
        // and the value "a=b".
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (!listed(command.required, name) && !listed(command.optional, name))
            return "unknown option --" + name + " for " + std::string(command.name);
        std::string value;
        if (equals != std::string::npos) {
            // "--out=" is accepted here and gives an empty value.
            value = arg.substr(equals + 1);
        } else {
            if (i + 1 >= args.size())
                return "option --" + name + " needs a value";
            // Takes the next argument whatever it looks like, and steps over it. In "--out --port
            // 5" the value of out is "--port", and "5" is then refused as unexpected.
            value = args[++i];
        }
        // Checked before the value is stored, so a second value for an ordinary option is an error
        // and neither of the two silently wins.
        if (options.count(name) && !listed(command.repeatable, name))
            return "option --" + name + " is given twice";
        options.emplace(name, std::move(value));
    }
    // Comes after the loop because options may be given in any order.
    for (std::string_view name : command.required)
        if (!options.count(name))
            return std::string(command.name) + " needs --" + std::string(name);
    return std::nullopt;
}

// "keys new" and the other two-word commands take their second word from the next argument.
std::size_t commandWords(const std::vector<std::string>& args, std::size_t at)
{
    // Counts two words only if they form a known command: "keys new" gives 2, while "keys other"
    // or "keys" alone gives 1. The callers make sure that args[at] exists.
    return args[at] == "keys" && at + 1 < args.size() && findCommand("keys " + args[at + 1]) ? 2 : 1;
}

std::string commandName(const std::vector<std::string>& args, std::size_t at)
{
    return commandWords(args, at) == 2 ? args[at] + " " + args[at + 1] : args[at];
}

// The help of one command, or of the family a first word names ("keys").
std::optional<std::string> helpFor(std::string_view name)
{
    // An exact command name comes first. Otherwise the loop collects every command whose name
    // starts with the word and a space, so "keys" finds the three keys commands and "key" finds
    // none.
    if (const Command* command = findCommand(name))
        return "usage: " + std::string(program) + " " + commandHelp(*command).substr(2);
    std::string text;
    for (const Command& command : commands)
        if (command.name.starts_with(std::string(name) + " "))
            text +=
                (text.empty() ? "usage: " : "\n   or: ") + std::string(program) + " " + commandHelp(command).substr(2);
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// Takes the arguments with the program's name at index 0. Requests for help are answered first,
// then the command is looked up, its options are parsed and its function is called; the function's
// result is the exit status.
int run(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return usageError("no command given");
    const std::string& first = args[1];
    if (first == "help" || asksForHelp(first)) {
        if (args.size() > 2) {
            // Goes through commandName, so "help keys new" shows that one command and "help keys"
            // the whole family.
            const std::string name = commandName(args, 2);
            const std::optional<std::string> help = helpFor(name);
            if (!help)
                return usageError("unknown command " + quote(name));
            std::cout << *help;
            return 0;
        }
        std::cout << fullHelp();
        return 0;
    }
    const std::string name = commandName(args, 1);
    const Command* command = findCommand(name);
    if (!command) {
        // findCommand has already failed for this name, so helpFor can only return the help of a
        // family here. "keys --help" is a normal request and exits with 0; "keys" alone or with an
        // unknown second word is wrong usage.
        if (const std::optional<std::string> family = helpFor(name)) {
            if (args.size() > 2 && asksForHelp(args[2])) {
                std::cout << *family;
                return 0;
            }
            std::cerr << program << ": " << name << " needs new, sign or show\n\n" << *family;
            return exitUsage;
        }
        return usageError("unknown command " + quote(name));
    }
    // Skips the program's name and the command's words: "build" starts its options at index 2,
    // "keys new" at index 3.
    const std::vector<std::string> rest(args.begin() + 1 + static_cast<std::ptrdiff_t>(commandWords(args, 1)),
                                        args.end());
    // Looks for help among all the arguments before parsing, so "build --help" works without the
    // required options. It also wins where it stands as an option's value, as in "--out --help".
    if (std::any_of(rest.begin(), rest.end(), [](const std::string& arg) { return asksForHelp(arg); })) {
        std::cout << *helpFor(command->name);
        return 0;
    }
    Options options;
    if (const std::optional<std::string> error = parseOptions(*command, rest, options))
        return usageError(*error, command->name);
    return command->run(options);
}

} // namespace

// Prints the message with the usage of the named command, or with the full help if the name is
// empty or unknown. All of it goes to the standard error stream, and the returned status lets
// callers write return usageError(...).
int usageError(const std::string& message, std::string_view commandName)
{
    std::cerr << program << ": " << message << "\n\n";
    if (const Command* command = findCommand(commandName))
        std::cerr << "usage: " << program << " " << commandHelp(*command).substr(2) << "\nRun \"" << program
                  << " help\" for every command.\n";
    else
        std::cerr << fullHelp();
    return exitUsage;
}

} // namespace orvane::publish::tool

int main(int argc, char** argv)
{
    // Installed beside the launcher, from the same libraries: the installer waits for it as for the launcher.
    (void)orvane::platform::holdRunningMark(orvane::build::runningMutexName);
    // The commands report expected errors through Result and Error. This catches the exceptions
    // that still get out, also while the arguments are read, and turns them into a message and the
    // failure status, where an uncaught exception would end the program through std::terminate.
    try {
        return orvane::publish::tool::run(orvane::platform::commandLineArguments(argc, argv));
    } catch (const std::exception& e) {
        std::cerr << orvane::publish::tool::program << ": " << e.what() << '\n';
        return orvane::publish::tool::exitFailure;
    }
}
