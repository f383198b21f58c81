// The dialog templates, the icon and the string table, read back from the linked resources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/win32.h"
#include "res/resource.h"
#include "version.h"

namespace {

// Checks the dialogs, a string and the icon linked into the running executable by decoding their
// stored bytes and comparing them with values written out here. ReadTemplate finds a dialog
// resource and walks it from front to back with a TemplateReader, whose cursor only moves forward,
// so fields must be taken in exactly the stored order. The result is compared with kTemplates,
// controls being matched by position. Dialog text is narrowed to the ANSI code page first, so the
// Japanese literals match only when they are encoded in that code page.
struct ControlSpec {
    int id;
    std::string windowClass;
    std::string text;
    short x, y, cx, cy;
    DWORD style;
};

// Has no position and no extended control styles, because the comparison expects zero for both in
// every template.
struct TemplateSpec {
    int id;
    short cx, cy;
    DWORD style;
    DWORD exStyle;
    std::string caption;
    WORD pointSize;
    WORD weight;
    std::string typeface;
    std::vector<ControlSpec> controls; // in template (tab) order
};

struct ParsedControl {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::string windowClass;
    std::string text;
};

struct ParsedTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    WORD pointSize = 0;
    WORD weight = 0;
    std::string typeface;
    std::vector<ParsedControl> controls;
};

// The length of -1 converts the terminator too, so the buffer ends as a C string. The converted
// text and its terminator must fit in 512 bytes.
std::string Narrow(const wchar_t* text) {
    char buffer[512] = "";
    WideCharToMultiByte(CP_ACP, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

// Reads a name-or-ordinal field; ordinals of the predefined classes become their names.
class TemplateReader {
public:
    explicit TemplateReader(const BYTE* data) : m_cursor(data) {}

    // Copies instead of casting the pointer, since a field need not be aligned for T. The cursor
    // moves by sizeof T, so the type argument must match the width of the stored field.
    template <typename T> T Take() {
        T value;
        memcpy(&value, m_cursor, sizeof value);
        m_cursor += sizeof value;
        return value;
    }
    std::string TakeString() {
        const auto* text = reinterpret_cast<const wchar_t*>(m_cursor);
        const std::string narrow = Narrow(text);
        // The step is counted on the wide text, not the narrowed one: "OK" moves the cursor (2 +
        // 1) * 2 = 6 bytes, an empty string 2.
        m_cursor += (wcslen(text) + 1) * sizeof(wchar_t);
        return narrow;
    }
    std::string TakeNameOrOrdinal(bool isClass = false) {
        WORD first;
        // Only peeks: when this is not the ordinal marker, the word is the first character of a
        // string, or its terminator, and TakeString must still see it.
        memcpy(&first, m_cursor, sizeof first);
        if (first == 0xFFFF) {
            m_cursor += 2;
            const WORD ordinal = Take<WORD>();
            static const char* const kClasses[] = {"Button",  "Edit",      "Static",
                                                   "ListBox", "ScrollBar", "ComboBox"};
            // Class 0x82 gives index 2, "Static". Outside a class field the same numbers are plain
            // resource ordinals and stay in the "#" form, as with the "#128" icon in the about
            // box.
            if (isClass && ordinal >= 0x80 && ordinal <= 0x85) {
                return kClasses[ordinal - 0x80];
            }
            // The longest result, "#65535", takes 7 bytes with its terminator.
            char text[8];
            snprintf(text, sizeof text, "#%u", ordinal);
            return text;
        }
        return TakeString();
    }
    void AlignToDword(const BYTE* base) {
        // Alignment is measured from the start of the template: offset 26 moves on to 28, and 28
        // stays.
        while ((m_cursor - base) % 4 != 0) {
            ++m_cursor;
        }
    }

private:
    const BYTE* m_cursor;
};

ParsedTemplate ReadTemplate(int id) {
    ParsedTemplate parsed;
    const HRSRC found =
        FindResourceA(nullptr, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5)); // RT_DIALOG
    // EXPECT, because ASSERT cannot be used in a function that returns a value. The empty result
    // then fails the caller's size check.
    EXPECT_NE(found, nullptr) << "no dialog template " << id;
    if (found == nullptr) {
        return parsed;
    }
    // A pointer into the loaded module, so nothing has to be freed.
    const auto* base = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    TemplateReader reader(base);
    EXPECT_EQ(reader.Take<WORD>(), 1);      // version
    EXPECT_EQ(reader.Take<WORD>(), 0xFFFF); // extended template
    reader.Take<DWORD>();                   // help id
    parsed.exStyle = reader.Take<DWORD>();
    parsed.style = reader.Take<DWORD>();
    const WORD count = reader.Take<WORD>();
    parsed.x = reader.Take<short>();
    parsed.y = reader.Take<short>();
    parsed.cx = reader.Take<short>();
    parsed.cy = reader.Take<short>();
    EXPECT_EQ(reader.TakeNameOrOrdinal(), "") << "menu";
    EXPECT_EQ(reader.TakeNameOrOrdinal(), "") << "class";
    parsed.caption = reader.TakeString();
    // The font fields are stored only when this bit is set. DS_SHELLFONT contains it, so the child
    // dialog takes this path as well.
    if (parsed.style & DS_SETFONT) {
        parsed.pointSize = reader.Take<WORD>();
        parsed.weight = reader.Take<WORD>();
        reader.Take<BYTE>(); // italic
        reader.Take<BYTE>(); // charset
        parsed.typeface = reader.TakeString();
    }
    for (WORD i = 0; i < count; ++i) {
        // Each control starts on a DWORD boundary, while the strings before it may end off one.
        reader.AlignToDword(base);
        ParsedControl control;
        reader.Take<DWORD>(); // help id
        control.exStyle = reader.Take<DWORD>();
        control.style = reader.Take<DWORD>();
        control.x = reader.Take<short>();
        control.y = reader.Take<short>();
        control.cx = reader.Take<short>();
        control.cy = reader.Take<short>();
        // Stored as a DWORD: 0xFFFFFFFF becomes the -1 that the table gives for static controls.
        control.id = static_cast<int>(reader.Take<DWORD>());
        control.windowClass = reader.TakeNameOrOrdinal(true);
        control.text = reader.TakeNameOrOrdinal();
        const WORD extra = reader.Take<WORD>();
        // Creation data is stepped over so that the next control is read from its true start.
        for (WORD skip = 0; skip < extra; ++skip) {
            reader.Take<BYTE>();
        }
        parsed.controls.push_back(control);
    }
    return parsed;
}

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

const TemplateSpec kTemplates[] = {
    {IDD_TRANSFER_DIALOG,
     305,
     199,
     DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
     WS_EX_APPWINDOW | WS_EX_ACCEPTFILES,
     "青亀",
     9,
     400,
     "MS UI Gothic",
     {
         {IDC_DESTINATION, "Edit", "", 19, 125, 127, 14,
          kChild | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
         {IDC_COPY, "Button", "コピー", 169, 158, 31, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
         {IDC_EXECUTE, "Button", "実行", 207, 139, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
         {IDC_BROWSE, "Button", "参照", 159, 125, 36, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
         {IDC_QUEUE_LIST, "SysListView32", "", 17, 7, 241, 114,
          kChild | LVS_REPORT | LVS_OWNERDATA | WS_BORDER | WS_TABSTOP},
         {IDC_SHRINK, "Button", "縮小", 207, 162, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP},
         {IDC_PROGRESS, "msctls_progress32", "", 271, 18, 18, 165,
          kChild | PBS_VERTICAL | PBS_SMOOTH | WS_BORDER},
     }},
    {IDD_ABOUTBOX,
     235,
     55,
     DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     0,
     "バージョン情報 Veltrano",
     9,
     400,
     "MS UI Gothic",
     {
         {-1, "Static", "#128", 11, 17, 20, 20, kChild | SS_ICON},
         {-1, "Static", "青亀 Version " AOGAME_VERSION, 40, 10, 119, 8,
          kChild | SS_LEFT | SS_NOPREFIX},
         {-1, "Static", "(C) 2026 青亀の作者", 40, 25, 119, 8, kChild | SS_LEFT | SS_NOPREFIX},
         {IDOK, "Button", "OK", 178, 7, 50, 16, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
     }},
    {IDD_CHILD_DIALOG,
     82,
     62,
     DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
     WS_EX_ACCEPTFILES,
     "（,, ´∀｀）",
     8,
     400,
     "MS Shell Dlg",
     {
         {IDOK, "Button", "拡大", 7, 7, 68, 48, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP},
     }},
};

} // namespace

TEST(ResourcesTest, DialogTemplatesAreExactlyAsLaidOut) {
    for (const TemplateSpec& expected : kTemplates) {
        SCOPED_TRACE("template " + std::to_string(expected.id));
        const ParsedTemplate parsed = ReadTemplate(expected.id);
        EXPECT_EQ(parsed.x, 0);
        EXPECT_EQ(parsed.y, 0);
        EXPECT_EQ(parsed.cx, expected.cx);
        EXPECT_EQ(parsed.cy, expected.cy);
        // The XOR prints just the style bits that differ.
        EXPECT_EQ(parsed.style, expected.style) << std::hex << (parsed.style ^ expected.style);
        EXPECT_EQ(parsed.exStyle, expected.exStyle);
        EXPECT_EQ(parsed.caption, expected.caption);
        EXPECT_EQ(parsed.pointSize, expected.pointSize);
        EXPECT_EQ(parsed.weight, expected.weight);
        EXPECT_EQ(parsed.typeface, expected.typeface);
        // Must stop here on a mismatch, since the loop indexes both lists with the same i.
        ASSERT_EQ(parsed.controls.size(), expected.controls.size());
        for (size_t i = 0; i < expected.controls.size(); ++i) {
            const ControlSpec& want = expected.controls[i];
            const ParsedControl& got = parsed.controls[i];
            SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(want.id));
            EXPECT_EQ(got.id, want.id);
            // Window class names are case-insensitive, so the case stored in the template does not
            // matter.
            EXPECT_EQ(_stricmp(got.windowClass.c_str(), want.windowClass.c_str()), 0)
                << got.windowClass;
            EXPECT_EQ(got.text, want.text);
            EXPECT_EQ(got.x, want.x);
            EXPECT_EQ(got.y, want.y);
            EXPECT_EQ(got.cx, want.cx);
            EXPECT_EQ(got.cy, want.cy);
            EXPECT_EQ(got.style, want.style) << std::hex << (got.style ^ want.style);
            EXPECT_EQ(got.exStyle, 0u);
        }
    }
}

// Enter must never press a button of the main window.
TEST(ResourcesTest, MainWindowHasNoDefaultButton) {
    // The range binds to a member of the temporary, which keeps the whole parsed template alive
    // for the loop.
    for (const ParsedControl& control : ReadTemplate(IDD_TRANSFER_DIALOG).controls) {
        if (control.windowClass == "Button") {
            // The button type is a number, not a set of flags: BS_AUTOCHECKBOX is 3 and shares a
            // bit with BS_DEFPUSHBUTTON, 1, so the whole masked type is compared.
            EXPECT_NE(control.style & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON))
                << control.id;
        }
    }
}

TEST(ResourcesTest, AboutEntryString) {
    char text[256] = "";
    // LoadStringA returns the number of characters copied, and 0 when the string does not exist.
    ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), IDS_ABOUTBOX, text, sizeof text), 0);
    EXPECT_STREQ(text, "バージョン情報 Veltrano(&A)...");
}

TEST(ResourcesTest, IconHoldsA32And48PixelImageIn24BitColour) {
    const HMODULE module = GetModuleHandleA(nullptr);
    const HRSRC group =
        FindResourceA(module, MAKEINTRESOURCEA(IDR_MAINFRAME), MAKEINTRESOURCEA(14));
    ASSERT_NE(group, nullptr);
    const auto* directory = static_cast<const BYTE*>(LockResource(LoadResource(module, group)));
    WORD count;
    memcpy(&count, directory + 4, sizeof count);
    // Also keeps the loop within the two elements of wanted.
    ASSERT_EQ(count, 2);
    const int wanted[] = {32, 48};
    for (int i = 0; i < count; ++i) {
        // With a 6-byte header, the second entry starts at 6 + 14 = 20. The images must be stored
        // in the order of wanted, 32 before 48.
        const BYTE* entry = directory + 6 + 14 * i; // packed 14-byte group entries
        WORD bitCount;
        WORD imageId;
        memcpy(&bitCount, entry + 6, sizeof bitCount);
        memcpy(&imageId, entry + 12, sizeof imageId);
        EXPECT_EQ(entry[0], wanted[i]);
        EXPECT_EQ(entry[1], wanted[i]);
        EXPECT_EQ(bitCount, 24);

        // The group holds only descriptions; the pixels are in a separate resource named by the
        // entry's id.
        const HRSRC image = FindResourceA(module, MAKEINTRESOURCEA(imageId), MAKEINTRESOURCEA(3));
        ASSERT_NE(image, nullptr);
        BITMAPINFOHEADER header;
        memcpy(&header, LockResource(LoadResource(module, image)), sizeof header);
        EXPECT_EQ(header.biWidth, wanted[i]);
        // An icon's bitmap height covers both stacked parts, so the 32-pixel image reports 64.
        EXPECT_EQ(header.biHeight, 2 * wanted[i]); // colour and mask
        EXPECT_EQ(header.biBitCount, 24);
    }
    // Finally the system itself must accept the icon, beyond the fields read by hand.
    EXPECT_NE(LoadIconA(module, MAKEINTRESOURCEA(IDR_MAINFRAME)), nullptr);
}
