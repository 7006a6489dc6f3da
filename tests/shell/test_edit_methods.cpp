/*
 * Covers three pieces of the edit layer: the call-data object that carries text into an edit
 * method, the container that numbers and finds edit methods by name, and the event mapper that
 * walks binding maps one key or click at a time. The mapper tests share one fixture with a top map
 * and a prefix map that point at each other through Ctrl+X. The mapper keeps state between calls,
 * so the order of keystrokes within a test decides each result. After a sequence completes or
 * fails, the mapper starts again from the top map.
 */
#include <gtest/gtest.h>

#include <string>

#include "ev_EditBinding.h"
#include "ev_EditEventMapper.h"
#include "ev_EditMethod.h"

namespace
{

// Every method in these tests is bound to this function; the tests compare method pointers and
// never rely on its result.
UT_Boolean noop(AV_View*, EV_EditMethodCallData*)
{
    return UT_TRUE;
}

TEST(EditMethodCallData, ThreeWaysToMakeIt)
{
    // A default-built object carries no data, owns nothing and sits at position zero.
    EV_EditMethodCallData empty;
    EXPECT_EQ(nullptr, empty.m_pData);
    EXPECT_EQ(0u, empty.m_dataLength);
    EXPECT_FALSE(empty.m_bAllocatedData);
    EXPECT_EQ(0, empty.m_xPos);
    EXPECT_EQ(0, empty.m_yPos);

    UT_UCS2Char chars[] = {'a', 0x0416};
    // Wide characters are borrowed: the object keeps the caller's pointer and does not claim the
    // buffer as its own.
    EV_EditMethodCallData borrowed(chars, 2);
    EXPECT_EQ(chars, borrowed.m_pData);
    EXPECT_EQ(2u, borrowed.m_dataLength);
    EXPECT_FALSE(borrowed.m_bAllocatedData);

    // High bytes widen to U+0080-U+00FF, not to U+FF80-U+FFFF.
    const char text[] = "a\xE9\x80\xFF";
    // Narrow text is copied into a buffer the object allocates, one UCS-2 unit per byte, each byte
    // read as unsigned.
    EV_EditMethodCallData copied(text, 4);
    ASSERT_TRUE(copied.m_bAllocatedData);
    ASSERT_EQ(4u, copied.m_dataLength);
    EXPECT_EQ(std::u16string(u"a\u00E9\u0080\u00FF"),
              std::u16string(copied.m_pData, copied.m_pData + 4));
}

TEST(EditMethodContainer, NumbersStaticMethodsFirst)
{
    // Static, so the array entries outlive the container that holds pointers into them.
    static EV_EditMethod s_methods[] = {
        EV_EditMethod("cut", noop, 1, "Cut"),
        EV_EditMethod("copy", noop, 2, "Copy"),
        EV_EditMethod("paste", noop, 3, "Paste"),
    };
    EV_EditMethodContainer container(3, s_methods);
    EV_EditMethod* first = new EV_EditMethod("insertData", noop, 7, "Insert");
    // A second "copy" is accepted by addEditMethod even though the array already has one.
    EV_EditMethod* second = new EV_EditMethod("copy", noop, 8, "Shadowed");
    ASSERT_TRUE(container.addEditMethod(first));
    ASSERT_TRUE(container.addEditMethod(second));

    EXPECT_EQ(5u, container.countEditMethods());
    EXPECT_EQ(&s_methods[0], container.getNthEditMethod(0));
    // Added methods are numbered after the three array entries, in the order they were added: 3
    // and then 4.
    EXPECT_EQ(first, container.getNthEditMethod(3));
    EXPECT_EQ(second, container.getNthEditMethod(4));
    EXPECT_EQ(nullptr, container.getNthEditMethod(5));
    // The largest unsigned index is past the end like any other and gives null.
    EXPECT_EQ(nullptr, container.getNthEditMethod(0xFFFFFFFFu));

    EXPECT_EQ(&s_methods[2], container.findEditMethodByName("paste"));
    // Name lookup matches case exactly, so "Paste" finds nothing.
    EXPECT_EQ(nullptr, container.findEditMethodByName("Paste"));
    EXPECT_EQ(first, container.findEditMethodByName("insertData"));
    EXPECT_EQ(&s_methods[1], container.findEditMethodByName("copy"));   // the array's wins
    // A null name finds nothing.
    EXPECT_EQ(nullptr, container.findEditMethodByName(nullptr));

    EXPECT_STREQ("Insert", first->getDescription());
    EXPECT_EQ(7u, first->getType());
    EXPECT_EQ(&noop, first->getFn());
}

// ---------------------------------------------------------------------------
// Event mapper

const EV_EditBits CTRL_X = EV_EKP_PRESS | EV_EMS_CONTROL | 'x';
const EV_EditBits CTRL_S = EV_EKP_PRESS | EV_EMS_CONTROL | 's';
const EV_EditBits KEY_A = EV_EKP_PRESS | 'a';
const EV_EditBits KEY_B = EV_EKP_PRESS | 'b';
const EV_EditBits CLICK = 0x10000000 | 0x00100000 | 0x00010000;   // context 1, button 1, operation 1

struct MapperFixture : ::testing::Test
{
    // Both maps resolve method names through the same container, and the mapper starts in the top
    // map.
    MapperFixture() : container(2, methods), top(&container), prefix(&container), mapper(&top)
    {
        top.setBinding(KEY_A, "save");
        top.setBinding(CLICK, "open");
        // Ctrl+X in the top map leads into the prefix map rather than naming a method.
        top.setBinding(CTRL_X, new EV_EditBinding(&prefix));
        prefix.setBinding(CTRL_S, "save");
        prefix.setBinding(CTRL_X, new EV_EditBinding(&top));   // back to the top map
    }

    // Declared before container, so the members are built in that order and the array exists by
    // the time the container is constructed from it.
    EV_EditMethod methods[2] = {EV_EditMethod("save", noop, 0, ""), EV_EditMethod("open", noop, 0, "")};
    EV_EditMethodContainer container;
    EV_EditBindingMap top;
    EV_EditBindingMap prefix;
    EV_EditEventMapper mapper;
    EV_EditMethod* found = nullptr;
};

TEST_F(MapperFixture, BoundEventsComplete)
{
    EXPECT_EQ(EV_EEMR_COMPLETE, mapper.Keystroke(KEY_A, &found));
    EXPECT_EQ(&methods[0], found);
    EXPECT_EQ(EV_EEMR_COMPLETE, mapper.Mouse(CLICK, &found));
    EXPECT_EQ(&methods[1], found);
}

TEST_F(MapperFixture, UnboundEventWhileIdle)
{
    // With no sequence under way, an unbound key, and also a zero event, gives BOGUS_START and
    // leaves found untouched.
    EXPECT_EQ(EV_EEMR_BOGUS_START, mapper.Keystroke(KEY_B, &found));
    EXPECT_EQ(EV_EEMR_BOGUS_START, mapper.Keystroke(0, &found));
    EXPECT_EQ(nullptr, found);
}

TEST_F(MapperFixture, PrefixThenBoundKey)
{
    // A prefix binding reports INCOMPLETE and hands out no method; the next key is looked up in
    // the prefix map.
    EXPECT_EQ(EV_EEMR_INCOMPLETE, mapper.Keystroke(CTRL_X, &found));
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(EV_EEMR_COMPLETE, mapper.Keystroke(CTRL_S, &found));
    EXPECT_EQ(&methods[0], found);
    // Back to idle: Ctrl+S means nothing in the top map.
    EXPECT_EQ(EV_EEMR_BOGUS_START, mapper.Keystroke(CTRL_S, &found));
}

TEST_F(MapperFixture, PrefixThenUnboundKeyDropsTheSequence)
{
    EXPECT_EQ(EV_EEMR_INCOMPLETE, mapper.Keystroke(CTRL_X, &found));
    // A key the prefix map lacks ends the sequence with BOGUS_CONT, and the mapper returns to the
    // top map.
    EXPECT_EQ(EV_EEMR_BOGUS_CONT, mapper.Keystroke(KEY_A, &found));
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(EV_EEMR_COMPLETE, mapper.Keystroke(KEY_A, &found));   // top map again
}

TEST_F(MapperFixture, PrefixLeadingBackToTheTopMapStillCountsAsAPrefix)
{
    EXPECT_EQ(EV_EEMR_INCOMPLETE, mapper.Keystroke(CTRL_X, &found));
    EXPECT_EQ(EV_EEMR_INCOMPLETE, mapper.Keystroke(CTRL_X, &found));   // now in the top map
    // The unbound key arrives while a sequence is under way, so the result is BOGUS_CONT; the same
    // key again, now from idle, gives BOGUS_START.
    EXPECT_EQ(EV_EEMR_BOGUS_CONT, mapper.Keystroke(KEY_B, &found));
    EXPECT_EQ(EV_EEMR_BOGUS_START, mapper.Keystroke(KEY_B, &found));
}

TEST_F(MapperFixture, ShortcutComesFromTheTopMap)
{
    // The shortcut text comes from the key bound to the method in the top map; a method bound only
    // to a mouse event has none.
    EXPECT_STREQ("a", mapper.getShortcutFor(&methods[0]));
    EXPECT_EQ(nullptr, mapper.getShortcutFor(&methods[1]));   // mouse only
}

} // namespace
