// orvane-manifest: makes the keys, the payload and the signed envelope of the launcher's manifest, and checks an
// envelope before it goes on the web server.

#include "publish/launcher_program.h"
#include "publish/publish.h"
#include "site/demo_world.h"
#include "site/static_site.h"

#include "build_config.h"

#include "core/manifest/manifest.h"

#include "base/paths.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/running_mark.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orvane::publish {

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

constexpr std::string_view program = "orvane-manifest";

constexpr std::string_view introText = R"(usage: orvane-manifest <command> [options]

Makes and checks the Ed25519-signed manifest the Orvane launcher downloads.

commands:
)";

constexpr std::string_view keygenHelp = R"(  keygen --private-key FILE [--public-key FILE]
      Makes a new key pair. Writes the private key to FILE, which must not exist yet and is made readable
      by you alone; keep it off the web server. Prints the public key: the 44-character text the launcher
      is built with. With --public-key, also writes it to that file as a PEM public key.
)";

constexpr std::string_view buildHelp =
    R"(  build --folder DIR --base-url URL --version LABEL [--launcher-version V --launcher-url URL
        --launcher-file FILE] [--linux-launcher-version V --linux-launcher-url URL
        --linux-launcher-file FILE] [--realms FILE] [--default-environment ID] [--out FILE]
      Prints the payload: every file under DIR, sorted by its path, with its size, SHA-256 and its
      address under URL. The three --launcher options go together and describe the Windows launcher
      release, the three --linux-launcher options the Linux one. V is numbers and dots (2.7.0), and
      FILE must be that version of the launcher: a Windows program whose version resource says V, or
      a Linux program built as V (its version marker); "2.7" and "2.7.0.0" are one version.
      The realms file holds a list of {"id", "name", "realmlist", "realm_name"} objects, or an object
      with such a "realms" list and a "default_environment". The addresses are https:// addresses.
)";

constexpr std::string_view signHelp = R"(  sign --key PRIVATE_KEY_FILE --payload FILE [--out FILE]
      Prints the envelope: the payload file's exact bytes and their signature, both in Base64.
)";

constexpr std::string_view verifyHelp = R"(  verify --public-key BASE64 --envelope FILE
      Prints the payload when the envelope's signature verifies under the public key and the payload
      is well formed.
)";

constexpr std::string_view checksNote = R"(
  build, sign and verify run the launcher's own manifest checks (allowed paths and names, file
  sizes, realms, default environment, launcher release) and fail, naming the rule and the file,
  on a manifest the launcher would refuse.
)";

constexpr std::string_view serveHelp = R"(  serve --folder DIR --cert FILE --key FILE [--port N] [--address IP]
      Serves the folder over HTTPS, as the web server would, to preview a release before it is
      uploaded: GET and HEAD of the files inside DIR, with byte ranges, and nothing outside it.
      FILE are the server's PEM certificate and key. The port defaults to 8443 (0 takes a free
      one), the address to 127.0.0.1; a port another program already listens on is refused.
      Prints the address, then one line per request; runs until stopped (Ctrl+C).
)";

constexpr std::string_view demoWorldHelp =
    R"(  demo-world --out DIR [--port N] [--launcher-version V [--launcher-file FILE]]
      Makes a whole server world in the new folder DIR for a demo build of the launcher: a
      publisher key, client files and their signed manifest with two realms, news, an addon
      catalogue and search with their archives, a certificate authority and the server's
      certificate, a game folder with a stand-in Wow.exe, and launcher.json, which points a demo
      build at the world. Serve DIR/site with DIR/tls/server.pem and DIR/tls/server-key.pem on
      the port the world was made for (DIR/server-port). The manifest announces launcher V (by
      default the version of this tool); with --launcher-file it offers FILE, unchecked, as that
      Windows release, which a launcher older than V downloads and installs.
)";

constexpr std::string_view helpHelp = R"(  help [COMMAND]
      Prints this text, or one command's (as does COMMAND --help).
)";

constexpr std::string_view optionsNote = R"(
Options take their value as the next argument or after "=" (--version=1.2). With --out the text is
written to FILE instead of the standard output. Exit status: 0 done, 1 failed, 2 wrong usage.
)";

// The files the launcher takes from a manifest, from its own rules, for the help and the refusals of build.
std::string acceptedFiles()
{
    std::string text = "the launcher accepts only " + std::string(managedArchivePath) + " and files under ";
    const std::size_t folders = std::size(managedAddonFolders);
    for (std::size_t i = 0; i < folders; ++i)
        text += std::string(i == 0             ? ""
                            : i + 1 == folders ? " and "
                                               : ", ") +
                std::string(managedAddonFolders[i]) + "/";
    return text + ", each of at most " + std::to_string(maxManagedFileSize / (1024 * 1024)) + " MiB (" +
           std::to_string(maxManagedFileSize) + " bytes)";
}

using Options = std::map<std::string, std::string, std::less<>>;

struct Command {
    std::string_view name;
    std::vector<std::string_view> required;
    std::vector<std::string_view> optional;
    int (*run)(const Options&);
    std::string_view help;
};

const Command* findCommand(std::string_view name);

// Words of a paragraph filled into lines of at most 100 columns, each indented.
std::string filled(std::string_view text, std::string_view indent)
{
    std::string out;
    std::string line(indent);
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        if (space > at)
            words.push_back(text.substr(at, space - at));
        at = space + 1;
    }
    for (const std::string_view word : words) {
        if (line.size() > indent.size() && line.size() + 1 + word.size() > 100) {
            out += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + std::string(word);
    }
    return out + line + "\n";
}

std::string commandHelp(const Command& command)
{
    std::string text(command.help);
    if (command.name == "build")
        text += filled("Of the files under DIR, " + acceptedFiles() + ".", "      ");
    return text;
}

std::string fullHelp();

// The message, then the usage of the command it concerns (or of every command).
int usageError(const std::string& message, std::string_view commandName = {})
{
    std::cerr << program << ": " << message << "\n\n";
    if (const Command* command = findCommand(commandName))
        std::cerr << "usage: " << program << " " << commandHelp(*command).substr(2) << "\nRun \"" << program
                  << " help\" for every command.\n";
    else
        std::cerr << fullHelp();
    return exitUsage;
}

// A release address the launcher will use: it refuses anything but HTTPS.
std::optional<std::string> httpsAddressFault(std::string_view option, std::string_view address)
{
    if (asciiLower(address.substr(0, 8)) == "https://" && address.size() > 8)
        return std::nullopt;
    return "--" + std::string(option) + " must be an https:// address (the launcher refuses any other), not " +
           quote(address);
}

int failure(const Error& error)
{
    std::cerr << program << ": " << error.text() << '\n';
    return exitFailure;
}

const std::string* option(const Options& options, std::string_view name)
{
    const auto it = options.find(name);
    return it != options.end() ? &it->second : nullptr;
}

// The text goes to --out when given, byte for byte, or else to the standard output.
int emit(const Options& options, std::string_view text)
{
    if (const std::string* out = option(options, "out")) {
        if (Error e = writeFileBytes(pathFromUtf8(*out), text); e.failed())
            return failure(e);
        return 0;
    }
    std::cout << text;
    std::cout.flush();
    if (!std::cout)
        return failure(Error("cannot write the standard output"));
    return 0;
}

Result<std::string> readText(std::string_view file)
{
    return readFileBytes(pathFromUtf8(file));
}

int keygen(const Options& options)
{
    const Result<KeyPair> pair = generateKeyPair();
    if (!pair.ok())
        return failure(pair.error);
    // The private key is written first and never over an existing file: replacing a key that already signs
    // published manifests would lock every installed launcher out of updates.
    if (Error e =
            platform::writeNewPrivateFile(pathFromUtf8(*option(options, "private-key")), pair.value.privateKey + "\n");
        e.failed())
        return failure(Error::wrap("private key", e));
    if (const int status = emit({}, pair.value.publicKey + "\n"); status != 0)
        return status;
    if (const std::string* publicFile = option(options, "public-key")) {
        const Result<std::string> pem = publicKeyPem(pair.value.publicKey);
        if (!pem.ok())
            return failure(pem.error);
        if (Error e = writeFileBytes(pathFromUtf8(*publicFile), pem.value); e.failed())
            return failure(e);
    }
    return 0;
}

// The options of one platform's launcher release and the program its file must be.
struct ReleaseOptions {
    std::string_view version;
    std::string_view url;
    std::string_view file;
    ProgramFormat format;
    std::string_view name;
};

constexpr ReleaseOptions windowsRelease{"launcher-version", "launcher-url", "launcher-file", ProgramFormat::pe,
                                        "launcher release"};
constexpr ReleaseOptions linuxRelease{"linux-launcher-version", "linux-launcher-url", "linux-launcher-file",
                                      ProgramFormat::elf, "Linux launcher release"};

// The release the options describe, if any; a status other than 0 when they are incomplete or the file is not
// the launcher program of that version.
int readRelease(const Options& options, const ReleaseOptions& names, std::optional<LauncherRelease>& release)
{
    const std::string* version = option(options, names.version);
    const std::string* url = option(options, names.url);
    const std::string* file = option(options, names.file);
    if (!version && !url && !file)
        return 0;
    if (!version || !url || !file)
        return usageError("--" + std::string(names.version) + ", --" + std::string(names.url) + " and --" +
                              std::string(names.file) + " go together",
                          "build");
    Result<LauncherRelease> described = describeLauncherProgram(pathFromUtf8(*file), names.format, *version, *url);
    if (!described.ok())
        return failure(Error::wrap(std::string(names.name), described.error));
    release = std::move(described.value);
    return 0;
}

int build(const Options& options)
{
    for (const std::string_view name : {"base-url", "launcher-url", "linux-launcher-url"})
        if (const std::string* address = option(options, name))
            if (const std::optional<std::string> fault = httpsAddressFault(name, *address))
                return usageError(*fault, "build");

    BuildOptions request;
    request.folder = pathFromUtf8(*option(options, "folder"));
    request.baseUrl = *option(options, "base-url");
    request.version = *option(options, "version");
    if (const int status = readRelease(options, windowsRelease, request.launcher); status != 0)
        return status;
    if (const int status = readRelease(options, linuxRelease, request.launcherLinux); status != 0)
        return status;

    if (const std::string* realmsFile = option(options, "realms")) {
        const Result<std::string> text = readText(*realmsFile);
        if (!text.ok())
            return failure(text.error);
        Result<RealmSettings> realms = parseRealms(text.value);
        if (!realms.ok())
            return failure(Error::wrap(*realmsFile, realms.error));
        request.realms = std::move(realms.value);
    }
    if (const std::string* environment = option(options, "default-environment"))
        request.realms.defaultEnvironment = *environment;

    const Result<Payload> payload = buildPayload(request);
    if (!payload.ok())
        return failure(payload.error);
    const std::string json = payloadJson(payload.value);
    if (Error e = checkLauncherAccepts(json); e.failed()) {
        // A file the launcher would not take is the common slip: say which files it takes.
        const bool strayFile =
            std::any_of(payload.value.files.begin(), payload.value.files.end(), [](const FileEntry& f) {
                return validateManagedPath(f.path).failed() || f.size > maxManagedFileSize;
            });
        return failure(strayFile ? Error(e.text() + "; " + acceptedFiles()) : e);
    }
    return emit(options, json + "\n");
}

// The publisher's own checks first, for their plainer messages, then the launcher's.
Error checkForLauncher(std::string_view payload)
{
    if (Error e = checkPayload(payload); e.failed())
        return e;
    return checkLauncherAccepts(payload);
}

int signPayload(const Options& options)
{
    const Result<std::string> key = readText(*option(options, "key"));
    if (!key.ok())
        return failure(key.error);
    if (holdsPublicKey(key.value))
        return failure(Error(*option(options, "key") +
                             " holds a public key; sign needs the private key keygen wrote with --private-key"));
    const std::string& payloadFile = *option(options, "payload");
    const Result<std::string> payload = readText(payloadFile);
    if (!payload.ok())
        return failure(payload.error);
    if (Error e = checkForLauncher(payload.value); e.failed())
        return failure(Error::wrap(payloadFile, e));
    const Result<std::string> envelope = makeEnvelope(payload.value, trimSpace(key.value));
    if (!envelope.ok())
        return failure(Error::wrap(*option(options, "key"), envelope.error));
    return emit(options, envelope.value + "\n");
}

int verify(const Options& options)
{
    const std::string& envelopeFile = *option(options, "envelope");
    const Result<std::string> envelope = readText(envelopeFile);
    if (!envelope.ok())
        return failure(envelope.error);
    const Result<std::string> payload = openEnvelope(envelope.value, trimSpace(*option(options, "public-key")));
    if (!payload.ok())
        return failure(Error::wrap(envelopeFile, payload.error));
    if (Error e = checkForLauncher(payload.value); e.failed())
        return failure(Error::wrap(envelopeFile, e));
    // Exactly the signed bytes, so that the output can be compared with the payload file.
    return emit({}, payload.value);
}

Result<int> portOption(const Options& options, int fallback)
{
    const std::string* text = option(options, "port");
    if (!text)
        return {fallback, {}};
    int port = -1;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), port);
    if (ec != std::errc() || end != text->data() + text->size() || port < 0 || port > 65535)
        return Result<int>::failure(Error("--port needs a number from 0 to 65535, not " + quote(*text)));
    return {port, {}};
}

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
    serveWith.log = [](const std::string& line) { std::cout << line << std::endl; };
    std::error_code ec;
    if (!std::filesystem::is_directory(serveWith.folder, ec))
        return failure(Error(quote(*option(options, "folder")) + " is not a folder"));
    const std::string address = serveWith.address;
    Result<std::unique_ptr<site::StaticSite>> server = site::StaticSite::bind(std::move(serveWith));
    if (!server.ok())
        return failure(server.error);
    std::cout << "serving " << *option(options, "folder") << " at https://" << address << ":" << server.value->port()
              << "/" << std::endl;
    server.value->serve();
    return 0;
}

int demoWorld(const Options& options)
{
    const Result<int> port = portOption(options, 0);
    if (!port.ok())
        return usageError(port.error.text(), "demo-world");
    site::DemoWorldOptions world;
    world.folder = pathFromUtf8(*option(options, "out"));
    world.port = port.value;
    const std::string* version = option(options, "launcher-version");
    world.launcherVersion = version ? *version : build::launcherVersion;
    if (const std::string* file = option(options, "launcher-file"))
        world.launcherFile = pathFromUtf8(*file);
    const Result<site::DemoWorld> made = site::makeDemoWorld(world);
    if (!made.ok())
        return failure(made.error);
    std::cout << "demo world in " << *option(options, "out") << " for port " << made.value.port << "; publisher key "
              << made.value.publicKey << std::endl;
    return 0;
}

const Command commands[] = {
    {"keygen", {"private-key"}, {"public-key"}, keygen, keygenHelp},
    {"build",
     {"folder", "base-url", "version"},
     {"launcher-version", "launcher-url", "launcher-file", "linux-launcher-version", "linux-launcher-url",
      "linux-launcher-file", "realms", "default-environment", "out"},
     build,
     buildHelp},
    {"sign", {"key", "payload"}, {"out"}, signPayload, signHelp},
    {"verify", {"public-key", "envelope"}, {}, verify, verifyHelp},
    {"serve", {"folder", "cert", "key"}, {"port", "address"}, serve, serveHelp},
    {"demo-world", {"out"}, {"port", "launcher-version", "launcher-file"}, demoWorld, demoWorldHelp},
};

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

bool asksForHelp(std::string_view arg)
{
    return arg == "--help" || arg == "-h";
}

// "--name value" and "--name=value"; each option at most once. The error is the usage message.
std::optional<std::string> parseOptions(const Command& command, const std::vector<std::string>& args, Options& options)
{
    const auto known = [&command](std::string_view name) {
        for (const auto* list : {&command.required, &command.optional})
            for (std::string_view candidate : *list)
                if (candidate == name)
                    return true;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
            return "unexpected argument " + quote(arg) + " for " + std::string(command.name);
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (!known(name))
            return "unknown option --" + name + " for " + std::string(command.name);
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else {
            if (i + 1 >= args.size())
                return "option --" + name + " needs a value";
            value = args[++i];
        }
        if (!options.emplace(name, std::move(value)).second)
            return "option --" + name + " is given twice";
    }
    for (std::string_view name : command.required)
        if (!options.count(name))
            return std::string(command.name) + " needs --" + std::string(name);
    return std::nullopt;
}

int run(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return usageError("no command given");
    const std::string& name = args[1];
    if (name == "help" || asksForHelp(name)) {
        if (args.size() > 2) {
            const Command* command = findCommand(args[2]);
            if (!command)
                return usageError("unknown command " + quote(args[2]));
            std::cout << "usage: " << program << " " << commandHelp(*command).substr(2);
            return 0;
        }
        std::cout << fullHelp();
        return 0;
    }
    const Command* command = findCommand(name);
    if (!command)
        return usageError("unknown command " + quote(name));
    const std::vector<std::string> rest(args.begin() + 2, args.end());
    if (std::any_of(rest.begin(), rest.end(), [](const std::string& arg) { return asksForHelp(arg); })) {
        std::cout << "usage: " << program << " " << commandHelp(*command).substr(2);
        return 0;
    }
    Options options;
    if (const std::optional<std::string> error = parseOptions(*command, rest, options))
        return usageError(*error, command->name);
    return command->run(options);
}

} // namespace

} // namespace orvane::publish

int main(int argc, char** argv)
{
    // Installed beside the launcher, from the same libraries: the installer waits for it as for the launcher.
    (void)orvane::platform::holdRunningMark(orvane::build::runningMutexName);
    try {
        return orvane::publish::run(orvane::platform::commandLineArguments(argc, argv));
    } catch (const std::exception& e) {
        std::cerr << orvane::publish::program << ": " << e.what() << '\n';
        return orvane::publish::exitFailure;
    }
}
