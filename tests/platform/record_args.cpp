// Stands in for a program the launcher starts (the game, or Wine on the way to it). It writes its working folder
// and its arguments, one per line, to the file named by ORVANE_RECORD, and whether the file named by
// ORVANE_RECORD_ABSENT exists at its start. With ORVANE_RECORD_HOLD set and not empty it then waits until a file
// named like the record with ".release" appended exists (at most a minute), so a test can tell that its starter
// did not wait for it, or look at the program once its start-up is over: while it waits it opens no files.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    const char* record = std::getenv("ORVANE_RECORD");
    if (!record)
        return 2;
    {
        std::ofstream out(std::string(record) + ".part", std::ios::binary);
        const std::u8string folder = std::filesystem::current_path().u8string();
        out << std::string(folder.begin(), folder.end()) << '\n';
        const char* absent = std::getenv("ORVANE_RECORD_ABSENT");
        out << (absent && std::filesystem::exists(absent) ? "present" : "absent") << '\n';
        for (int i = 1; i < argc; ++i)
            out << argv[i] << '\n';
    }
    // Appear whole or not at all.
    std::filesystem::rename(std::string(record) + ".part", record);
    const char* hold = std::getenv("ORVANE_RECORD_HOLD");
    if (hold && *hold) {
        const std::string release = std::string(record) + ".release";
        for (int i = 0; i < 6000 && !std::filesystem::exists(release); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}
