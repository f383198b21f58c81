/*
 * Builds records whose unused bytes are all zero, so that two records made from the same values
 * can be compared byte for byte. The other builders go through MakeItem, which starts from a
 * zeroed record and fills the text fields with Put.
 */
#include "tests/support/item_builder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/wide_file.h"
#include "framework/win32.h"

namespace testing_support {

namespace {

// N comes from the field's own array size. A text that is too long marks the test as failed but
// does not stop it: the first N - 1 bytes are copied and the last byte keeps the zero it had.
template <size_t N> void Put(char (&field)[N], const std::string& text) {
    EXPECT_LT(text.size(), N) << "does not fit its field: " << text;
    strncpy(field, text.c_str(), N - 1);
}

} // namespace

TransferItem MakeItem(const std::string& source, const std::string& name,
                      const std::string& destination, int32_t size, int32_t transferred,
                      int32_t mode) {
    TransferItem item{};
    Put(item.source, source);
    Put(item.name, name);
    Put(item.destination, destination);
    item.size = size;
    item.transferred = transferred;
    item.mode = mode;
    return item;
}

TransferItem MakeFileItem(const std::string& source, const std::string& name,
                          const std::string& destination, int32_t mode) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    int32_t size = 0;
    // When the attributes cannot be read the size stays 0 and no failure is reported.
    if (wide_file::GetAttributes(source.c_str(), data)) {
        size = static_cast<int32_t>(data.nFileSizeLow);
    }
    return MakeItem(source, name, destination, size, 0, mode);
}

std::vector<TransferItem> MakeLongItems(int count, const std::string& destination) {
    std::vector<TransferItem> items;
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        // The folder letter repeats every 26 items, so the number is what keeps sources and names
        // distinct: item 27 has a folder of 1000 'b's, a source ending in "\27" and size 1027.
        const std::string folder(1000, static_cast<char>('a' + i % 26));
        items.push_back(MakeItem("C:\\" + folder + "\\" + number, std::string(240, 'n') + number,
                                 destination, 1000 + i, 0, kModeCopy));
    }
    return items;
}

} // namespace testing_support
