// The first start after a crash with many copies finished since the last close: how long the
// real program takes from its start until its window answers, with init.dat holding finished
// copy records (their marks written in place by the journal, never compacted by a close) and
// one unfinished record to show. Commands, for bench_restart.sh:
//   files N FOLDER     N files of 4 KiB under FOLDER\src and the same under FOLDER\dst\src
//   state N SIZE FOLDER EXISTING
//                      FOLDER\init.dat with N finished copies of SIZE bytes (their sources
//                      FOLDER\src\..., targets under FOLDER\dst) and one unfinished; EXISTING
//                      1 names the files made by `files` (or, with N of 4, FOLDER\src\b0..b3)
//   run EXE FOLDER     starts EXE in FOLDER, prints "answer-ms" (start until its window shows
//                      its row and answers) and closes it
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/program_probe.h"
#include "state/state_file.h"

using bench::Say;
using bench::SayMs;

namespace {

std::string SmallName(int i) {
    char name[64];
    snprintf(name, sizeof name, "src\\d%04d\\f%06d.bin", i / 1000, i);
    return name;
}

bool MakeFiles(int count, const std::string& folder) {
    std::vector<char> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>('a' + i % 23);
    }
    for (const char* root : {"\\", "\\dst\\"}) {
        CreateDirectoryA((folder + root).c_str(), nullptr);
        CreateDirectoryA((folder + root + "src").c_str(), nullptr);
        for (int i = 0; i < count; ++i) {
            const std::string path = folder + root + SmallName(i);
            if (i % 1000 == 0) {
                CreateDirectoryA(path.substr(0, path.rfind('\\')).c_str(), nullptr);
            }
            const FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            if (!file.Valid() || !WriteFile(file.Get(), bytes.data(), 4096, &written, nullptr)) {
                Say("failed", "cannot write " + path);
                return false;
            }
        }
    }
    return true;
}

bool WriteState(int count, int32_t size, const std::string& folder, bool existing) {
    const FileHandle file(CreateFileA((folder + "\\init.dat").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        Say("failed", "cannot write init.dat");
        return false;
    }
    StateHeader header{};
    FillHeaderName(header);
    CopyIntoField(header.destination, (folder + "\\dst").c_str());
    header.count = count + 1;
    DWORD written = 0;
    WriteFile(file.Get(), &header, sizeof header, &written, nullptr);
    std::vector<TransferItem> batch;
    for (int i = 0; i <= count; ++i) {
        TransferItem record{};
        const bool last = i == count;
        const std::string name =
            last ? "waiting.bin" : (count == 4 ? "src\\b" + std::to_string(i) : SmallName(i));
        CopyIntoField(record.source,
                      (folder + "\\" + (existing || last ? "" : "gone\\") + name).c_str());
        CopyIntoField(record.name, name.c_str());
        CopyIntoField(record.destination, (folder + "\\dst").c_str());
        record.size = size;
        record.transferred = last ? 0 : size; // finished in place, as the journal marks it
        record.mode = kModeCopy;
        batch.push_back(record);
        if (batch.size() == 4096 || last) {
            if (!WriteFile(file.Get(), batch.data(),
                           static_cast<DWORD>(batch.size() * sizeof(TransferItem)), &written,
                           nullptr)) {
                Say("failed", "cannot write init.dat");
                return false;
            }
            batch.clear();
        }
    }
    return true;
}

int Run(const std::string& exe, const std::string& folder) {
    std::vector<HWND> boxes;
    bench::WatchedProgram program;
    if (!bench::StartAndLoad(exe, folder, 1, boxes, program)) {
        return 1;
    }
    SayMs("answer-ms", bench::Milliseconds(program.start, program.loaded));
    LARGE_INTEGER closing{};
    LARGE_INTEGER ended{};
    return bench::CloseAndWait(program.main, program.started, boxes, closing, ended) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "files" && argc == 4) {
        return MakeFiles(atoi(argv[2]), argv[3]) ? 0 : 1;
    }
    if (command == "state" && argc == 6) {
        return WriteState(atoi(argv[2]), static_cast<int32_t>(strtoul(argv[3], nullptr, 10)),
                          argv[4], atoi(argv[5]) == 1)
                   ? 0
                   : 1;
    }
    if (command == "run" && argc == 4) {
        return Run(argv[2], argv[3]);
    }
    Say("failed", "usage: files N FOLDER | state N SIZE FOLDER EXISTING | run EXE FOLDER");
    return 1;
}
