// Holds a file open without sharing, the way a running game holds its archives. Usage: hold_file <file> <record>.
// Once the file is held it creates <record>; it lets the file go when a file named like the record with ".release"
// appended exists (or after a minute, so that a failed test leaves no process behind).

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    HANDLE held =
        CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return 3;
    const std::string record = argv[2];
    std::ofstream(record + ".part").put('\n');
    // Appear whole or not at all.
    std::filesystem::rename(record + ".part", record);
    const std::string release = record + ".release";
    for (int i = 0; i < 6000 && !std::filesystem::exists(release); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CloseHandle(held);
    return 0;
}
