// Every OFF, PLY and OBJ surface of CGAL's demo data (meshes nobody here made: closed and open
// surfaces, polygon meshes, point clouds, files with comments and blank lines) through the scene's
// import, each in a child process: none may crash it, and each is either installed, tetrahedralised,
// or refused with one reason while the scene keeps its mesh.

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// posix_spawnp hands each child this process's own environment, so the children see the test's
// PATH and settings.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Starts `argv` with its standard output and error going to `outputPath` (none: inherited).
pid_t spawn(const std::vector<std::string>& argv, const std::string& outputPath)
{
    // The pointers borrow argv's strings, which outlive the spawn call; the const_cast only
    // satisfies posix_spawnp's char* signature, and the list must end in nullptr.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With a path, standard output is opened on the file (created or truncated) and standard error
    // is duplicated onto it, so both streams land in one file in order.
    if (!outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    pid_t pid = -1;
    // posix_spawnp looks up args[0] in PATH, so "tar" needs no full path; any failure comes back
    // as pid −1, which callers reject with a > 0 check.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    // The wait is retried while a signal interrupts it. The raw status word is returned, so 0
    // means a normal exit with code 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

bool isSurfaceFile(const std::string& name)
{
    // The extension keeps its dot and is lowered first, so "Bunny.OFF" counts as ".off".
    std::string extension = fs::path(name).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
    return extension == ".off" || extension == ".ply" || extension == ".obj";
}

// The surface files of the demo data, largest first so the long imports start early.
std::vector<fs::path> unpackSurfaces(const TempFolder& folder)
{
    // The archive's listing, one member path per line, is written to the file "list" and filtered
    // so that only surface files are extracted.
    const pid_t list = spawn({"tar", "tzf", VELTRANE_DEMO_DATA}, folder.path("list"));
    EXPECT_TRUE(list > 0 && waitFor(list) == 0) << fileText(folder.path("list"));
    std::vector<std::string> extract = {"tar", "xzf", VELTRANE_DEMO_DATA, "-C", folder.path("")};
    std::istringstream names(fileText(folder.path("list")));
    for (std::string name; std::getline(names, name);)
        if (isSurfaceFile(name))
            extract.push_back(name);
    const pid_t tar = spawn(extract, folder.path("tar.log"));
    // EXPECT rather than ASSERT, so a failing tar prints its log and the test still goes on to
    // check what was extracted.
    EXPECT_TRUE(tar > 0 && waitFor(tar) == 0) << fileText(folder.path("tar.log"));
    std::vector<fs::path> files;
    // Only regular files under the extracted data folder are collected, which skips directories.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder.path("data")))
        if (e.is_regular_file())
            files.push_back(e.path());
    // Files are sorted by size, largest first, so the slowest imports start at once instead of at
    // the end.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return fs::file_size(a) > fs::file_size(b); });
    return files;
}

// A reason with its numbers and the file's path left out, for the summary.
std::string reasonKind(const std::string& line)
{
    // A tetrahedralisation reason is kept from that phrase on. A read reason keeps only the text
    // after the first ": " that follows "Cannot load the mesh", which drops the path.
    const size_t tetrahedralize = line.find("couldn't tetrahedralize");
    const size_t read = line.find(": ", line.find("Cannot load the mesh"));
    std::string kind =
        tetrahedralize != std::string::npos ? line.substr(tetrahedralize) : "read: " + line.substr(read + 2);
    // Digits become '#' and runs of '#' collapse to one, so "3 of 120 vertices" and "7 of 9
    // vertices" both count as "# of # vertices".
    std::replace_if(kind.begin(), kind.end(), ::isdigit, '#');
    kind.erase(std::unique(kind.begin(), kind.end(), [](char a, char b) { return a == '#' && b == '#'; }), kind.end());
    return kind;
}

// What the import printed after the scene's start-up.
std::vector<std::string> importLines(const std::string& output)
{
    // Output is only read after the 10-character "== import\n" marker, so start-up messages are
    // ignored; with no marker the list is empty.
    const size_t start = output.find("== import\n");
    std::vector<std::string> lines;
    std::istringstream in(start == std::string::npos ? std::string() : output.substr(start + 10));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool isReason(const std::string& line)
{
    return line.find("Cannot load the mesh") != std::string::npos ||
           line.find("Error: couldn't tetrahedralize: ") != std::string::npos;
}

TEST(DemoData, EverySurfaceIsInstalledOrRefusedWithOneReasonAndNoneCrashes)
{
    // The archive path is fixed at build time; without the archive the test stops here.
    ASSERT_TRUE(fs::exists(VELTRANE_DEMO_DATA)) << VELTRANE_DEMO_DATA << " is missing: run scripts/install-deps";
    TempFolder folder;
    const std::vector<fs::path> files = unpackSurfaces(folder);
    // Over 100 surfaces guards against an extraction that quietly found few files.
    ASSERT_GT(files.size(), 100u);

    const auto start = std::chrono::steady_clock::now();
    // The largest imports take most of a gigabyte each; a few at a time keep the test's peak modest.
    const size_t parallel = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    std::map<pid_t, size_t> running;
    std::vector<int> statuses(files.size());
    std::vector<std::chrono::steady_clock::time_point> started(files.size());
    std::vector<double> took(files.size());
    size_t next = 0;
    // Each pass spawns children up to the limit, then blocks until any child ends, until every
    // file has finished.
    while (next < files.size() || !running.empty()) {
        while (next < files.size() && running.size() < parallel) {
            // Each child's output goes to a file named by its index, which the checking loop reads
            // back.
            const pid_t pid = spawn({VELTRANE_IMPORT_CHILD, files[next].string()}, folder.path(std::to_string(next)));
            ASSERT_GT(pid, 0) << files[next];
            started[next] = std::chrono::steady_clock::now();
            // The pid-to-index map tells the reaping step which file a finished child was
            // importing.
            running[pid] = next++;
        }
        int status = 0;
        // waitpid(−1) reaps whichever child ends first; after an EINTR the loop comes back here
        // without spawning more, since the slots are still full.
        const pid_t done = waitpid(-1, &status, 0);
        if (done < 0 && errno == EINTR)
            continue;
        ASSERT_GT(done, 0) << std::strerror(errno);
        const size_t i = running.at(done);
        statuses[i] = status;
        took[i] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started[i]).count();
        running.erase(done);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    int installed = 0, refused = 0;
    std::map<std::string, int> reasons;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string output = fileText(folder.path(std::to_string(i)));
        const std::string name = files[i].lexically_relative(folder.path("data")).string();
        const int status = statuses[i];
        // A child ended by a signal counts as a crash; the message shows the last 2000 characters
        // of its output.
        ASSERT_TRUE(WIFEXITED(status)) << name << " ended the import with signal " << WTERMSIG(status) << ":\n"
                                       << output.substr(output.size() > 2000 ? output.size() - 2000 : 0);
        const std::vector<std::string> lines = importLines(output);
        const long reasonLines = std::count_if(lines.begin(), lines.end(), isReason);
        // Installed means exit 0, no reason lines and a "TetMesh created:" line.
        if (WEXITSTATUS(status) == 0) {
            ++installed;
            EXPECT_EQ(reasonLines, 0) << name << ":\n" << output;
            EXPECT_NE(std::find(lines.begin(), lines.end(), "TetMesh created:"), lines.end()) << name;
        } else {
            ++refused;
            // Any other exit must be code 2 (refused) with exactly one reason line.
            EXPECT_EQ(WEXITSTATUS(status), 2) << name << ":\n" << output;
            EXPECT_EQ(reasonLines, 1) << name << ":\n" << output;
            const auto reason = std::find_if(lines.begin(), lines.end(), isReason);
            if (reason != lines.end())
                ++reasons[reasonKind(*reason)];
        }
        // Noise the import used to print per element or property.
        for (const char* noise : {"Can't find property", "Dangling vert "}) {
            // The limit comes from the first letter: 0 for "Can't find property", 1 for "Dangling
            // vert ".
            EXPECT_LE(std::count_if(lines.begin(), lines.end(),
                                    [noise](const std::string& l) { return l.find(noise) != std::string::npos; }),
                      noise[0] == 'C' ? 0 : 1)
                << name;
        }
    }
    // The summary only reports counts and grouped reasons and asserts nothing.
    std::cout << files.size() << " files in " << seconds << " s with " << parallel << " at a time: " << installed
              << " installed, " << refused << " refused\n";
    for (const auto& [reason, count] : reasons)
        std::cout << "  " << count << " × " << reason << "\n";
    std::vector<size_t> slowest(files.size());
    std::iota(slowest.begin(), slowest.end(), 0);
    // File indices are sorted by run time, longest first, and the five slowest are printed.
    std::sort(slowest.begin(), slowest.end(), [&took](size_t a, size_t b) { return took[a] > took[b]; });
    std::cout << "slowest:";
    for (size_t k = 0; k < std::min<size_t>(5, slowest.size()); ++k)
        std::cout << " " << files[slowest[k]].filename().string() << " " << took[slowest[k]] << " s;";
    std::cout << "\n";
}

} // namespace
