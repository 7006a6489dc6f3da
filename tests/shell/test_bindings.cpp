/*
 * Tests the edit binding map, which keeps one binding per cell of its mouse, named-key and
 * character tables, each cell chosen from the event bits. Each test resolves method names through
 * a four-method container. setBinding by name fails when there is no container or the name is
 * unknown. The tests check which events have a cell, how lookups fold character codes, which
 * bindings a filled cell refuses, what removal leaves behind, and the shortcut text getShortcutFor
 * builds for a method.
 */
#include <gtest/gtest.h>

#include "ev_EditBinding.h"
#include "ev_EditMethod.h"

namespace
{

UT_Boolean noop(AV_View*, EV_EditMethodCallData*)
{
    return UT_TRUE;
}

// The character code sits in the low bits, with the press bit and modifier bits ORed in.
EV_EditBits charKey(UT_uint32 code, EV_EditBits mods = 0)
{
    return EV_EKP_PRESS | mods | code;
}

EV_EditBits namedKey(UT_uint32 key, EV_EditBits mods = 0)
{
    return EV_EKP_NAMEDKEY | mods | key;
}

// Packs the context from bit 28, the button from bit 20 and the operation from bit 16, with
// modifiers ORed in; mouse(1, 1, 1) is 0x10110000.
EV_EditBits mouse(UT_uint32 button, UT_uint32 op, UT_uint32 context, EV_EditBits mods = 0)
{
    return (context << 28) | (button << 20) | (op << 16) | mods;
}

struct BindingFixture : ::testing::Test
{
    // methods is declared first, so the array is built before the container reads it, and map then
    // points at the finished container.
    BindingFixture() : container(4, methods), map(&container) {}

    EV_EditMethod methods[4] = {
        EV_EditMethod("quit", noop, 0, ""),
        EV_EditMethod("spell", noop, 0, ""),
        EV_EditMethod("delRight", noop, 0, ""),
        EV_EditMethod("viaPrefix", noop, 0, ""),
    };
    EV_EditMethodContainer container;
    EV_EditBindingMap map;
};

TEST_F(BindingFixture, ShortcutNames)
{
    struct Case
    {
        EV_EditBits event;
        const char* text;
    };
    const Case cases[] = {
        {charKey('q', EV_EMS_CONTROL), "Ctrl+q"},
        {charKey('Q', EV_EMS_CONTROL | EV_EMS_ALT), "Ctrl+Alt+Q"},
        {charKey('x', EV_EMS_SHIFT | EV_EMS_ALT), "Alt+x"},   // Shift is in the character
        {namedKey(23, EV_EMS_SHIFT | EV_EMS_CONTROL), "Ctrl+Shift+F7"},
        {namedKey(15), "Del"},
        {namedKey(20, EV_EMS_ALT), "Alt+F4"},
        {namedKey(65, EV_EMS_SHIFT | EV_EMS_CONTROL | EV_EMS_ALT), "Ctrl+Shift+Alt+unmapped NVK"},
    };
    for (const Case& c : cases)
    {
        // A fresh map per case means exactly one binding leads to quit, so the shortcut text comes
        // from that case's event alone.
        EV_EditBindingMap fresh(&container);
        ASSERT_TRUE(fresh.setBinding(c.event, "quit")) << c.text;
        EXPECT_STREQ(c.text, fresh.getShortcutFor(&methods[0]));
    }
}

TEST_F(BindingFixture, CharacterBindingIsPreferredAndPrefixesAreNotFollowed)
{
    // The character binding wins even though the named key was bound first.
    ASSERT_TRUE(map.setBinding(namedKey(20), "spell"));
    ASSERT_TRUE(map.setBinding(charKey('z', EV_EMS_ALT), "spell"));
    EXPECT_STREQ("Alt+z", map.getShortcutFor(&methods[1]));

    EV_EditBindingMap sub(&container);
    ASSERT_TRUE(sub.setBinding(charKey('k'), "viaPrefix"));
    // The map keeps the prefix binding; a method reachable only through sub is not reported, so
    // the result is null.
    ASSERT_TRUE(map.setBinding(charKey('x', EV_EMS_CONTROL), new EV_EditBinding(&sub)));
    EXPECT_EQ(nullptr, map.getShortcutFor(&methods[3]));

    ASSERT_TRUE(map.setBinding(mouse(1, 1, 1), "delRight"));
    EXPECT_EQ(nullptr, map.getShortcutFor(&methods[2]));   // mouse tables are not searched
}

TEST_F(BindingFixture, TakenCellKeepsItsFirstBinding)
{
    ASSERT_TRUE(map.setBinding(charKey('a'), "quit"));
    // A filled cell refuses a second binding, whether it is given by name or as an object, and
    // keeps quit.
    EXPECT_FALSE(map.setBinding(charKey('a'), "spell"));
    EV_EditBinding* spare = new EV_EditBinding(&methods[1]);
    EXPECT_FALSE(map.setBinding(charKey('a'), spare));
    delete spare;   // refused: still ours
    EXPECT_EQ(&methods[0], map.findEditBinding(charKey('a'))->getMethod());
    // An unknown method name fails and leaves the cell empty.
    EXPECT_FALSE(map.setBinding(charKey('b'), "noSuchMethod"));
    EXPECT_EQ(nullptr, map.findEditBinding(charKey('b')));
}

TEST_F(BindingFixture, HighCharacterCodesFoldOntoTheLowByte)
{
    // In lookups 0xFF41 finds the binding for 0x41, while 0x0141 and 0x0100 find nothing, so here
    // only a high byte of 0xFF folds.
    ASSERT_TRUE(map.setBinding(charKey(0x41), "quit"));
    ASSERT_NE(nullptr, map.findEditBinding(charKey(0xFF41)));
    EXPECT_EQ(&methods[0], map.findEditBinding(charKey(0xFF41))->getMethod());
    EXPECT_EQ(nullptr, map.findEditBinding(charKey(0x0141)));
    EXPECT_EQ(nullptr, map.findEditBinding(charKey(0x0100)));
    EXPECT_FALSE(map.setBinding(charKey(0x0100), "spell"));
    EXPECT_FALSE(map.setBinding(charKey(0xFF42), "spell"));   // only lookups fold
    // Removal does not fold either, so 0xFF41 cannot remove the 0x41 binding.
    EXPECT_FALSE(map.removeBinding(charKey(0xFF41)));
}

TEST_F(BindingFixture, EventsOutsideTheTablesHaveNoCell)
{
    const EV_EditBits outside[] = {
        0,                                      // no event
        EV_EMS_CONTROL | 'q',                   // no event kind
        charKey('q') | EV_EB_UNUSED,            // bit 27
        namedKey(66),
        namedKey(0xFFFF),
        mouse(0, 1, 1), mouse(7, 1, 1),         // buttons 1-6
        mouse(1, 7, 1),                         // operations 1-6
        mouse(1, 1, 0), mouse(1, 1, 8), mouse(1, 1, 15),   // contexts 1-7
    };
    // Set, find and remove all treat each out-of-table event as having no cell.
    for (EV_EditBits eb : outside)
    {
        EXPECT_FALSE(map.setBinding(eb, "quit")) << std::hex << eb;
        EXPECT_EQ(nullptr, map.findEditBinding(eb)) << std::hex << eb;
        EXPECT_FALSE(map.removeBinding(eb)) << std::hex << eb;
    }
}

TEST_F(BindingFixture, EveryCellIsItsOwn)
{
    // Corners of each table, with every modifier combination they keep apart.
    const EV_EditBits events[] = {
        mouse(1, 1, 1), mouse(6, 6, 7), mouse(6, 6, 7, EV_EMS_SHIFT | EV_EMS_CONTROL | EV_EMS_ALT),
        mouse(3, 2, 5, EV_EMS_ALT),
        namedKey(0), namedKey(65), namedKey(65, EV_EMS_SHIFT), namedKey(65, EV_EMS_ALT | EV_EMS_CONTROL),
        charKey(0), charKey(255), charKey(255, EV_EMS_CONTROL), charKey(255, EV_EMS_ALT),
        charKey(255, EV_EMS_CONTROL | EV_EMS_ALT),
    };
    for (EV_EditBits eb : events)
        ASSERT_TRUE(map.setBinding(eb, new EV_EditBinding(&methods[0]))) << std::hex << eb;
    for (EV_EditBits eb : events)
        ASSERT_NE(nullptr, map.findEditBinding(eb)) << std::hex << eb;
    // Neighbours of the bound corners stay empty, so each bound cell is distinct from the cells
    // next to it.
    EXPECT_EQ(nullptr, map.findEditBinding(mouse(6, 6, 6)));
    EXPECT_EQ(nullptr, map.findEditBinding(namedKey(64)));
    EXPECT_EQ(nullptr, map.findEditBinding(charKey(254)));
    // Shift is no part of a character's cell.
    EXPECT_NE(nullptr, map.findEditBinding(charKey(255, EV_EMS_SHIFT)));
}

TEST_F(BindingFixture, RemovingEmptiesTheCellOnlyWhereATableExists)
{
    // A map with no tables yet fails removal, even for a valid cell.
    EXPECT_FALSE(map.removeBinding(charKey('a')));
    EXPECT_FALSE(map.removeBinding(namedKey(3)));
    ASSERT_TRUE(map.setBinding(namedKey(3), "quit"));
    // Binding named key 3 creates the named-key table, so removing key 4 succeeds on its empty
    // cell, while the character table still does not exist.
    EXPECT_TRUE(map.removeBinding(namedKey(4)));   // empty cell of an existing table
    EXPECT_FALSE(map.removeBinding(charKey('a')));

    // The removed binding stays the caller's.
    EV_EditBinding* binding = new EV_EditBinding(&methods[1]);
    ASSERT_TRUE(map.setBinding(charKey('a'), binding));
    // Removal empties the cell without deleting the binding, so the test deletes it, and the cell
    // then accepts a new binding.
    EXPECT_TRUE(map.removeBinding(charKey('a')));
    EXPECT_EQ(nullptr, map.findEditBinding(charKey('a')));
    delete binding;
    EXPECT_TRUE(map.setBinding(charKey('a'), "spell"));
}

TEST_F(BindingFixture, BindingsSayWhatTheyPointAt)
{
    EV_EditBinding method(&methods[2]);
    EXPECT_EQ(EV_EBT_METHOD, method.getType());
    EXPECT_EQ(&methods[2], method.getMethod());
    EXPECT_EQ(nullptr, method.getMap());
    EV_EditBinding prefix(&map);
    EXPECT_EQ(EV_EBT_PREFIX, prefix.getType());
    EXPECT_EQ(&map, prefix.getMap());
    EXPECT_FALSE(map.parseEditBinding());

    // Without a container a method name cannot be resolved, so binding by name fails.
    EV_EditBindingMap noContainer(nullptr);
    EXPECT_FALSE(noContainer.setBinding(charKey('a'), "quit"));
}

} // namespace
