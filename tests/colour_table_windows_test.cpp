// The Windows console's colour table: the PC's 16 colours in it while the
// program runs and the console's own given back, its window where it was
// (whether or not the console shrinks it at each setting, as some do), and
// nothing changed by a console that refuses. A fake console stands behind
// the calls: Wine's console on a terminal accepts a table and keeps none, so
// only a fake shows what was set.
#ifdef _WIN32

#include "terminal/colour_table_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct FakeConsole {
    COLORREF table[16];
    SMALL_RECT window{0, 0, 79, 24};
    bool refusesGet = false;
    bool refusesSet = false;
    bool shrinksWindow = false;  // takes the window's edges as one past it
    int sets = 0;
    std::vector<SMALL_RECT> windowsSet;
};

FakeConsole fake;

BOOL WINAPI fakeGet(HANDLE, PCONSOLE_SCREEN_BUFFER_INFOEX info) {
    if (fake.refusesGet || info->cbSize != sizeof *info) return FALSE;
    std::copy(std::begin(fake.table), std::end(fake.table), info->ColorTable);
    info->srWindow = fake.window;
    info->dwSize = COORD{80, 300};
    return TRUE;
}

BOOL WINAPI fakeSet(HANDLE, PCONSOLE_SCREEN_BUFFER_INFOEX info) {
    if (fake.refusesSet) return FALSE;
    ++fake.sets;
    std::copy(std::begin(info->ColorTable), std::end(info->ColorTable), fake.table);
    fake.window = info->srWindow;
    if (fake.shrinksWindow) {
        --fake.window.Right;
        --fake.window.Bottom;
    }
    return TRUE;
}

BOOL WINAPI fakeSetWindow(HANDLE, BOOL absolute, const SMALL_RECT* window) {
    if (!absolute) return FALSE;
    fake.window = *window;
    fake.windowsSet.push_back(*window);
    return TRUE;
}

// A console's own table, as Windows 10 sets up a new console.
constexpr COLORREF consoleOwn[16] = {0x0C0C0C, 0xDA3700, 0x0EA113, 0xDD963A, 0x1F0FC5, 0x981788,
                                     0x009CC1, 0xCCCCCC, 0x767676, 0xFF783B, 0x0CC616, 0xD6D661,
                                     0x5648E7, 0x9E00B4, 0xA5F1F9, 0xF2F2F2};

// The PC's colours as the table holds them, 00BBGGRR.
constexpr COLORREF pcTable[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAAAA00, 0x0000AA, 0xAA00AA,
                                  0x0055AA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                  0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

std::vector<COLORREF> tableOf(const COLORREF (&table)[16]) {
    return {std::begin(table), std::end(table)};
}

struct ColourTable : ::testing::Test {
    tt::ColourTableCalls saved = tt::colourTableCalls;
    void SetUp() override {
        fake = FakeConsole{};
        std::copy(std::begin(consoleOwn), std::end(consoleOwn), fake.table);
        tt::colourTableCalls = {fakeGet, fakeSet, fakeSetWindow};
    }
    void TearDown() override { tt::colourTableCalls = saved; }
};

TEST_F(ColourTable, HoldsThePcColoursWhileSetAndTheConsolesOwnAfter) {
    for (bool shrinks : {false, true}) {
        SetUp();
        fake.shrinksWindow = shrinks;
        const SMALL_RECT window = fake.window;
        tt::SavedColourTable table = tt::setPcColourTable(nullptr);
        EXPECT_TRUE(table.set);
        EXPECT_EQ(tableOf(fake.table), tableOf(pcTable)) << "shrinks " << shrinks;
        EXPECT_EQ(tableOf(table.old), tableOf(consoleOwn));
        EXPECT_EQ(fake.window.Right, window.Right) << "shrinks " << shrinks;
        EXPECT_EQ(fake.window.Bottom, window.Bottom) << "shrinks " << shrinks;
        tt::restoreColourTable(nullptr, table);
        EXPECT_FALSE(table.set);
        EXPECT_EQ(tableOf(fake.table), tableOf(consoleOwn)) << "shrinks " << shrinks;
        EXPECT_EQ(fake.window.Left, window.Left);
        EXPECT_EQ(fake.window.Top, window.Top);
        EXPECT_EQ(fake.window.Right, window.Right) << "shrinks " << shrinks;
        EXPECT_EQ(fake.window.Bottom, window.Bottom) << "shrinks " << shrinks;
        // The window is set again only where the console moved it.
        EXPECT_EQ(fake.windowsSet.size(), shrinks ? 2u : 0u);
        // A second end gives nothing back twice.
        tt::restoreColourTable(nullptr, table);
        EXPECT_EQ(fake.sets, 2);
    }
}

TEST_F(ColourTable, AConsoleThatRefusesKeepsItsOwnColours) {
    for (bool refusesGet : {true, false}) {
        SetUp();
        fake.refusesGet = refusesGet;
        fake.refusesSet = !refusesGet;
        tt::SavedColourTable table = tt::setPcColourTable(nullptr);
        EXPECT_FALSE(table.set);
        fake.refusesSet = false;
        tt::restoreColourTable(nullptr, table);
        EXPECT_EQ(fake.sets, 0) << "refuses get " << refusesGet;
        EXPECT_EQ(tableOf(fake.table), tableOf(consoleOwn));
    }
}

}  // namespace

#endif  // _WIN32
