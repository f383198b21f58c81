// The copies that the real program's run is set beside in bench_trees.sh, each on one tree
// and timed inside its process (Wine's start-up is no part of a copy); each prints seconds.
//
//   bench_trees loop SOURCE TARGET       a bare loop: the tree walked first (not timed),
//                                        then every folder made and every file copied with
//                                        CopyFileW, one after another
//   bench_trees threads N SOURCE TARGET  the same loop with the files shared out among N
//                                        threads (the folders made first)
//   bench_trees shell SOURCE TARGET      the shell's copy of the folder (SHFileOperationW,
//                                        no questions asked) into TARGET's parent, under
//                                        TARGET's name
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "framework/win32.h"

#include <shellapi.h>

namespace {

struct Tree {
    std::vector<std::wstring> folders; // relative, parents first
    std::vector<std::wstring> files;   // relative
};

std::wstring Wide(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length - 1 : 0), L'\0');
    if (length > 1) {
        MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    }
    return wide;
}

void Walk(const std::wstring& root, const std::wstring& inside, Tree& tree) {
    WIN32_FIND_DATAW found;
    const std::wstring folder = inside.empty() ? root : root + L"\\" + inside;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::wstring relative = inside.empty() ? name : inside + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            tree.folders.push_back(relative);
            Walk(root, relative, tree);
        } else {
            tree.files.push_back(relative);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

int Report(double seconds, int failures, size_t files) {
    if (failures != 0) {
        fprintf(stderr, "%d of %u files failed\n", failures, static_cast<unsigned>(files));
        return 1;
    }
    printf("%.3f\n", seconds);
    return 0;
}

int Loop(const std::wstring& source, const std::wstring& target, int threads) {
    Tree tree;
    Walk(source, L"", tree);
    std::atomic<int> failures{0};
    std::atomic<size_t> next{0};
    const double start = bench::Seconds();
    CreateDirectoryW(target.c_str(), nullptr);
    for (const std::wstring& folder : tree.folders) {
        CreateDirectoryW((target + L"\\" + folder).c_str(), nullptr);
    }
    auto copier = [&] {
        for (size_t i = next++; i < tree.files.size(); i = next++) {
            const std::wstring& file = tree.files[i];
            if (!CopyFileW((source + L"\\" + file).c_str(), (target + L"\\" + file).c_str(),
                           FALSE)) {
                ++failures;
            }
        }
    };
    if (threads <= 1) {
        copier();
    } else {
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i) {
            pool.emplace_back(copier);
        }
        for (std::thread& thread : pool) {
            thread.join();
        }
    }
    return Report(bench::Seconds() - start, failures.load(), tree.files.size());
}

int Shell(const std::wstring& source, const std::wstring& target) {
    const std::wstring parent = target.substr(0, target.find_last_of(L'\\'));
    CreateDirectoryW(parent.c_str(), nullptr);
    // Double-NUL-terminated lists; the copy takes the source folder's name under `parent`.
    const std::wstring from = source + L'\0';
    const std::wstring to = parent + L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_COPY;
    operation.pFrom = from.c_str();
    operation.pTo = to.c_str();
    operation.fFlags = FOF_NO_UI;
    const double start = bench::Seconds();
    const int result = SHFileOperationW(&operation);
    const double seconds = bench::Seconds() - start;
    if (result != 0 || operation.fAnyOperationsAborted) {
        fprintf(stderr, "the shell's copy failed: %d\n", result);
        return 1;
    }
    return Report(seconds, 0, 0);
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "loop" && argc > 3) {
        return Loop(Wide(argv[2]), Wide(argv[3]), 1);
    }
    if (mode == "threads" && argc > 4) {
        return Loop(Wide(argv[3]), Wide(argv[4]), atoi(argv[2]));
    }
    if (mode == "shell" && argc > 3) {
        return Shell(Wide(argv[2]), Wide(argv[3]));
    }
    fprintf(stderr, "usage: bench_trees loop|shell SOURCE TARGET | threads N SOURCE TARGET\n");
    return 2;
}
