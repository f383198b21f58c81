/*
 * Switches the current folder for a test, runs loads into a real list, and builds expected file
 * images. Headers and records are taken as raw memory and joined in file order, so a whole file
 * can be compared byte for byte. A load fills the queue before its rows are shown.
 */
#include "tests/state/state_fixture.h"

#include <algorithm>
#include <cstring>

CurrentFolder::CurrentFolder(const std::string& folder) {
    GetCurrentDirectoryA(sizeof m_previous, m_previous);
    EXPECT_TRUE(SetCurrentDirectoryA(folder.c_str())) << folder;
}

CurrentFolder::~CurrentFolder() {
    SetCurrentDirectoryA(m_previous);
}

std::vector<std::vector<std::string>> QueueWindow::Rows() const {
    return testing_support::ListRows(list.m_hWnd);
}

std::vector<TransferItem> QueueWindow::Records() const {
    std::vector<TransferItem> records;
    for (int i = 0; i < items.Count(); ++i) {
        records.push_back(items.At(i)->Record());
    }
    return records;
}

void LoadedState::Load() {
    CFile file;
    LoadState(file, header, destination, queue.items, unloaded);
    // Not reached when LoadState throws, so a failed load adds no rows.
    QueueView view = queue.View();
    ShowQueueRows(view);
}

void LoadedState::ExpectLoadFails() {
    try {
        Load();
        ADD_FAILURE() << "the load did not throw";
    } catch (const CFileException& error) {
        EXPECT_EQ(std::string(error.m_strFileName), "init.dat");
    }
}

StateHeader MakeHeader(const char* destination, int32_t count) {
    StateHeader header;
    // Zeros whatever follows the destination's terminator, which byte comparisons also cover.
    memset(&header, 0, sizeof header);
    memcpy(header.name, "no_name", 8);
    header.value = 100;
    for (size_t i = 0; i < sizeof header.reserved; ++i) {
        // Varies by position, so shifted bytes show up: index 1 gives 0xA1, index 16 gives 0xB0.
        header.reserved[i] = static_cast<char>(0xA0 ^ i);
    }
    strcpy(header.destination, destination);
    header.count = count;
    return header;
}

// The header's count is written as given, not taken from the records, so tests can make the two
// disagree.
std::string StateFileBytes(const StateHeader& header, const std::vector<TransferItem>& records) {
    std::string bytes = BytesOf(header);
    for (const TransferItem& record : records) {
        bytes += BytesOf(record);
    }
    return bytes;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // The search promises no order, so sorting keeps comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}
