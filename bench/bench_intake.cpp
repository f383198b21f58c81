// Intake benchmark: drops one folder of 100,000 files in 1,000 sub-folders onto a real main
// window and prints how long the rows take to come in, beside a bare find-first/find-next
// walk of the same tree; the longest gaps between handled timer ticks during the drop; how
// often the list and the window repainted meanwhile; and the memory per queued item.
//
//   bench_intake [ROOT]   ROOT holds the tree (bench_intake.sh makes it quickly on the Linux
//                         side); without it the tree is made here in a temporary folder.
#include <cstdio>
#include <string>

#include "bench/drop_window.h"

namespace {

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 100;

void MakeTree(const std::string& root) {
    CreateDirectoryA(root.c_str(), nullptr);
    for (int folder = 0; folder < kFolders; ++folder) {
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s\\d%04d", root.c_str(), folder);
        CreateDirectoryA(path, nullptr);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            char name[MAX_PATH];
            snprintf(name, sizeof name, "%s\\f%03d.dat", path, file);
            const HANDLE handle =
                CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            CloseHandle(handle);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    InitCommonControls();
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    char work[MAX_PATH];
    snprintf(work, sizeof work, "%saogame-bench-intake-%lu", temp, GetCurrentProcessId());
    CreateDirectoryA(work, nullptr);
    SetCurrentDirectoryA(work); // the window's state file goes here, not beside the user's

    std::string root = argc > 1 ? argv[1] : std::string(work) + "\\tree";
    if (argc <= 1) {
        printf("making %d files in %d folders under %s (slow under Wine)...\n",
               kFolders * kFilesPerFolder, kFolders, root.c_str());
        fflush(stdout);
        MakeTree(root);
    }

    bench::BareWalk(root); // both timings below find the tree in the cache
    const double walkStart = bench::Seconds();
    const int files = bench::BareWalk(root);
    const double walkSeconds = bench::Seconds() - walkStart;

    bench::DropWindow dialog({root});
    dialog.DoModal();

    printf("drop of %d files in %d folders (%s)\n", files, kFolders, root.c_str());
    dialog.PrintFigures(walkSeconds, "target: 10 s", "target: 2662");
    fflush(stdout);

    SetCurrentDirectoryA(temp);
    DeleteFileA((std::string(work) + "\\init.dat").c_str());
    if (argc <= 1) {
        printf("(the tree stays in %s for the next run; remove it by hand)\n", root.c_str());
    }
    RemoveDirectoryA(work);
    return 0;
}
