// Folder-scan benchmark: what the scan's own checks cost per folder. A tree of 10,000 folders
// (100 x 100, one file each) is walked two ways: a bare FindFirstFileA/FindNextFileA walk and
// the framework's finder (wide names, each converted to the ANSI code page and checked, links
// told apart). Then the cost of one folder's identity, which the scan asks only for a link
// and, on the first link below them, for the folders the walk is inside.
//
//   bench_folder_scan ROOT   ROOT holds the tree (bench_folder_scan.sh makes it on the Linux
//                            side); without it the tree is made here in a temporary folder.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "framework/file_find.h"
#include "framework/folder_identity.h"
#include "tests/support/folder_walk.h"

namespace {

constexpr int kOuter = 100;
constexpr int kInner = 100;

void MakeTree(const std::string& root) {
    CreateDirectoryA(root.c_str(), nullptr);
    for (int outer = 0; outer < kOuter; ++outer) {
        const std::string parent = root + "\\o" + std::to_string(outer);
        CreateDirectoryA(parent.c_str(), nullptr);
        for (int inner = 0; inner < kInner; ++inner) {
            const std::string folder = parent + "\\i" + std::to_string(inner);
            CreateDirectoryA(folder.c_str(), nullptr);
            CloseHandle(CreateFileA((folder + "\\f.dat").c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr));
        }
    }
}

struct Counts {
    int folders = 0;
    int files = 0;
};

void BareWalk(const std::string& folder, Counts& counts) {
    testing_support::WalkTree(folder, [&](const std::string&, const WIN32_FIND_DATAA& found) {
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        ++(isFolder ? counts.folders : counts.files);
        return isFolder;
    });
}

void FinderWalk(const std::string& folder, Counts& counts) {
    CFileFind find;
    BOOL more = find.FindFile((folder + "\\*.*").c_str());
    while (more) {
        more = find.FindNextFile();
        if (find.IsDots() || find.GetNameForm() != AnsiName::kExact) {
            continue;
        }
        if (!find.IsDirectory()) {
            ++counts.files;
            continue;
        }
        ++counts.folders;
        if (!find.IsReparsePoint()) {
            FinderWalk(folder + "\\" + find.GetFileNamePtr(), counts);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string root;
    if (argc > 1) {
        root = argv[1];
    } else {
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        root = std::string(temp) + "aogame-bench-folders";
        printf("making %d folders under %s (slow under Wine)...\n", kOuter * kInner, root.c_str());
        fflush(stdout);
        MakeTree(root);
    }

    Counts warm;
    BareWalk(root, warm); // every timing below finds the tree in the cache
    Counts bare;
    Counts finder;
    const double bareMs = bench::TimeMs([&] { BareWalk(root, bare); });
    const double finderMs = bench::TimeMs([&] { FinderWalk(root, finder); });
    int identified = 0;
    const double identityMs = bench::TimeMs([&] {
        for (int outer = 0; outer < kOuter; ++outer) {
            FolderIdentity identity;
            identified +=
                GetFolderIdentity((root + "\\o" + std::to_string(outer)).c_str(), identity);
        }
    });
    const double perFolder = bare.folders > 0 ? 1000.0 / bare.folders : 0;
    printf("walk of %d folders and %d files (%s)\n", bare.folders, bare.files, root.c_str());
    printf("  bare FindFirstFileA walk        %9.1f ms  %7.1f us per folder\n", bareMs,
           bareMs * perFolder);
    printf("  finder, wide names checked      %9.1f ms  %7.1f us per folder  (%d folders)\n",
           finderMs, finderMs * perFolder, finder.folders);
    printf("  one folder's identity (links only)          %7.1f us  (%d of %d folders)\n",
           identityMs * 1000.0 / kOuter, identified, kOuter);
    fflush(stdout);
    return 0;
}
