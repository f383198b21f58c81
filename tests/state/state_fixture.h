// What the state-file tests share: the current folder switched for the length of a test, a
// real list view and progress bar to load into, and builders for records and file bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/state_file.h"
#include "tests/support/item_builder.h"
#include "tests/support/queue_list_host.h"
#include "tests/support/window_test.h"

// Makes `folder` the current folder and restores the previous one at the end.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    char m_previous[MAX_PATH] = "";
};

// A queue shown as the main window shows it, in windows of the calling thread.
class QueueWindow : public testing_support::QueueListHost {
public:
    std::vector<std::vector<std::string>> Rows() const;
    // The records as the list holds them.
    std::vector<TransferItem> Records() const;
};

// Everything one start of the program keeps: the header buffer, the destination, the queue.
struct LoadedState {
    StateHeader header{};
    CString destination;
    QueueWindow queue;
    UnloadedRecords unloaded;

    // Runs the load and shows the rows as window set-up does; the file is closed when this
    // returns.
    void Load();
    // Runs the load and expects it to fail with the file error naming "init.dat".
    void ExpectLoadFails();
};

// A header with `destination`, `count`, "no_name", 100 and a recognisable reserved pattern.
StateHeader MakeHeader(const char* destination, int32_t count);

template <typename T> std::string BytesOf(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string StateFileBytes(const StateHeader& header, const std::vector<TransferItem>& records);

// The names the current folder holds, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

inline constexpr char kTempName[] = "init.dat.tmp";

// The test's folder is the current folder; "init.dat" lives there by its bare name.
class StateFolderTest : public ::testing::Test {
protected:
    testing_support::TempFolder folder;
    CurrentFolder current{folder.Path()};
};
