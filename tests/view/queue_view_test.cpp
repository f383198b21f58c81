#include <gtest/gtest.h>

#include <string>

#include "tests/support/item_builder.h"
#include "framework/shown_text.h"
#include "view/queue_view.h"
#include "view/row_texts.h"

using namespace testing_support;

namespace {

// What the owner-data answer writes into a list view buffer of `room` wide characters, in the
// program's code page.
std::string Answer(QueueView& view, int column, int room) {
    std::wstring buffer(static_cast<size_t>(room) + 8, L'#');
    NMLVDISPINFOW request{};
    request.item.mask = LVIF_TEXT;
    request.item.iItem = 0;
    request.item.iSubItem = column;
    request.item.pszText = buffer.data();
    request.item.cchTextMax = room;
    AnswerQueueRowText(view, &request);
    EXPECT_EQ(buffer.substr(static_cast<size_t>(room)), std::wstring(8, L'#')) << "written past";
    return ProgramText(buffer.c_str()).GetString();
}

// A text longer than the list view's buffer is cut between characters, never inside one.
TEST(QueueRowText, LongTextsAreCutBetweenCharacters) {
    const std::string so = "ソ";
    TransferList items;
    CListCtrl list;
    CProgressCtrl progress;
    QueueView view{items, list, progress};
    items.Append(MakeItem("C:\\s", so + so + so, "E:\\" + so + "x", 1234, 0, kModeCopy));

    struct Case {
        int column;
        int room;
        std::string shown;
    };
    const Case cases[] = {
        {0, 4, so + so + so}, {0, 3, so + so},     {0, 2, so},   {0, 1, ""},
        {4, 4, "E:\\"},       {4, 5, "E:\\" + so}, {1, 3, "12"}, {5, 3, "cp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " in " + std::to_string(c.room));
        EXPECT_EQ(Answer(view, c.column, c.room), c.shown);
    }
}

// The row whose item waits out a held file says so where its percentage stands; the other
// columns, and the other rows, are as ever.
TEST(QueueRowText, WaitingRowSaysItWaits) {
    TransferList items;
    CListCtrl list;
    CProgressCtrl progress;
    items.Append(MakeItem("C:\\s", "held.bin", "E:\\d", 1000, 500, kModeCopy));
    items.At(0)->shownTransferred = 500;
    QueueView waiting{items, list, progress, 0};
    QueueView other{items, list, progress, 1};
    EXPECT_EQ(Answer(waiting, 3, 64), kWaitingText);
    EXPECT_EQ(Answer(waiting, 2, 64), "500");
    EXPECT_EQ(Answer(other, 3, 64), "50");
}

} // namespace
