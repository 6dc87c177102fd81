/*
 * Makes a symbolic link to the folder and turns a failure into an exception naming the link and
 * the system's reason.
 */
#include "support/folder_link.h"

#include <stdexcept>
#include <system_error>

namespace orvane::test {

void makeFolderLink(const std::filesystem::path& target, const std::filesystem::path& link)
{
    std::error_code ec;
    std::filesystem::create_directory_symlink(target, link, ec);
    if (ec)
        throw std::runtime_error("cannot link " + link.string() + ": " + ec.message());
}

} // namespace orvane::test
