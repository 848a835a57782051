// SPDX-License-Identifier: GPL-3.0-or-later
// The list writer and pluvana-lijst on real files, without Qt, so that the same checks run on
// Windows (under wine when cross-built): names with é in them, an existing list replaced, a
// read-only list refused, a missing input named with its reason, one list per group.
#include "cli/Converter.h"
#include "core/Errors.h"
#include "core/ListFile.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int failures = 0;

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::cerr << __FILE__ << ":" << __LINE__ << ": failed: " #condition "\n";              \
            ++failures;                                                                            \
        }                                                                                          \
    } while (false)

// Names are UTF-8 in Pluvana; std::filesystem takes them as such only through u8string.
fs::path pathOf(const std::string& utf8)
{
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Of(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome runLijst(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::main(args, {0, out, err, false});
    return {status, out.str(), err.str()};
}

const std::string kExport = "Groep;Voornaam;Achternaam\r\n"
                            "10;Anna;Bakker\r\n"
                            "9;\xC3\x89lise;Dubois\r\n";
const std::string kList = "Anna\xA0\r\n\xC9lise\xA0\r\n";

} // namespace

int main()
{
    std::random_device random;
    const fs::path dir =
        fs::temp_directory_path() / ("pluvana-plain-" + std::to_string(random() % 1000000000));
    fs::create_directories(dir);
    const std::string folder = utf8Of(dir);

    // A list under a name with é: exactly the bytes, under exactly that name.
    const std::string list = folder + "/lijst-\xC3\xA9.zbr";
    core::writeListFile(list, "Anna\xA0\r\n");
    CHECK(fs::exists(pathOf(list)));
    CHECK(readBytes(pathOf(list)) == "Anna\xA0\r\n");

    // An existing list is replaced whole.
    core::writeListFile(list, "Bram\xA0\r\nCor\xA0\r\n");
    CHECK(readBytes(pathOf(list)) == "Bram\xA0\r\nCor\xA0\r\n");

    // The converter reads and writes names with é.
    const std::string input = folder + "/\xC3\xA9l\xC3\xA8ves.csv";
    writeBytes(pathOf(input), kExport);
    Outcome result = runLijst({"--kolomtitels", "--kolommen", "2", "-o", list, input});
    CHECK(result.status == 0);
    CHECK(result.err.empty());
    CHECK(readBytes(pathOf(list)) == kList);

    // A missing input is named with its reason.
    result = runLijst({folder + "/bestaat-niet.csv"});
    CHECK(result.status == 1);
    CHECK(result.err.find("bestaat-niet.csv bestaat niet.") != std::string::npos);

    // A folder as the list is refused with its reason.
    result = runLijst({"-o", folder, input});
    CHECK(result.status == 1);
    CHECK(result.err.find("is een map.") != std::string::npos);

    // One list per group, into a folder.
    const std::string groups = folder + "/groepen";
    fs::create_directories(pathOf(groups));
    result = runLijst(
        {"--kolomtitels", "--kolommen=2,3", "--per-groep", "Groep", "--map", groups, input});
    CHECK(result.status == 0);
    CHECK(readBytes(pathOf(groups + "/groep9.zbr")) == "\xC9lise\xA0"
                                                       "Dubois\xA0\r\n");
    CHECK(readBytes(pathOf(groups + "/groep10.zbr")) == "Anna\xA0"
                                                        "Bakker\xA0\r\n");

    // A read-only list is refused and left as it was (the superuser of a POSIX system may
    // write it anyway, so there only the outcome is checked to be whole).
    fs::permissions(pathOf(list),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    bool refused = false;
    try {
        core::writeListFile(list, "X\xA0\r\n");
    } catch (const core::Error&) {
        refused = true;
    }
#if defined(_WIN32)
    CHECK(refused);
#endif
    CHECK(readBytes(pathOf(list)) == (refused ? kList : std::string("X\xA0\r\n")));
    fs::permissions(pathOf(list), fs::perms::owner_all);

    std::error_code ignored;
    fs::remove_all(dir, ignored);
    if (failures == 0)
        std::cout << "all checks passed\n";
    return failures == 0 ? 0 : 1;
}
