/*
 * Exercises pt_VarSet, which keeps attribute and property sets under APIndex values and text under
 * BufIndex values. Index 0 is the empty set. Equal sets share one index, and a failed store leaves
 * the caller's index as it was. Everything added while the piece table is loading counts up from
 * 0. Once editing starts, new text and sets count up from 0x80000000 and stay there. The helpers
 * start each out-index at all ones, so an index that was never written stands out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/heap_bytes.h"
#include "pp_AttrProp.h"
#include "pt_VarSet.h"
#include "ut_vector.h"

namespace
{
// Reads length UCS-2 units starting at bi as a u16string. A null pointer from getPointer gives an
// empty string.
std::u16string text(const pt_VarSet& vs, BufIndex bi, unsigned int length)
{
    const UT_UCS2Char* p = vs.getPointer(bi);
    return p ? std::u16string(reinterpret_cast<const char16_t*>(p), length) : std::u16string();
}

// Copies s into a u16string to get its length in units, then appends it and returns the index that
// appendBuf wrote.
BufIndex append(pt_VarSet& vs, const char16_t* s)
{
    BufIndex bi = 0xFFFFFFFFu;
    std::u16string str(s);
    EXPECT_TRUE(vs.appendBuf(reinterpret_cast<const UT_UCS2Char*>(str.data()), str.size(), &bi));
    return bi;
}

APIndex store(pt_VarSet& vs, const char** attrs)
{
    APIndex api = 0xFFFFFFFFu;
    EXPECT_TRUE(vs.storeAP(attrs, &api));
    return api;
}
} // namespace

TEST(VarSet, EmptyListsGiveIndexZero)
{
    pt_VarSet vs;
    // No sets exist before the first store, not even the empty one.
    EXPECT_EQ(vs.getAP(0), nullptr);
    const char* none[] = {nullptr};
    // A null list, a list holding only the terminator, an empty vector and a null vector all store
    // as index 0.
    EXPECT_EQ(store(vs, nullptr), 0u);
    EXPECT_EQ(store(vs, none), 0u);
    APIndex api = 7;
    UT_Vector empty;
    ASSERT_TRUE(vs.storeAP(&empty, &api));
    EXPECT_EQ(api, 0u);
    ASSERT_TRUE(vs.storeAP(static_cast<const UT_Vector*>(nullptr), &api));
    EXPECT_EQ(api, 0u);

    // The two empty sets exist, read-only, and nothing else.
    ASSERT_NE(vs.getAP(0), nullptr);
    EXPECT_TRUE(vs.getAP(0)->isReadOnly());
    ASSERT_NE(vs.getAP(0x80000000u), nullptr);
    EXPECT_EQ(vs.getAP(1), nullptr);
    EXPECT_EQ(vs.getAP(0x80000001u), nullptr);

    // An empty set built by hand maps to index 0 too.
    PP_AttrProp* empty2 = new PP_AttrProp();
    empty2->markReadOnly();
    ASSERT_TRUE(vs.addIfUniqueAP(empty2, &api));
    EXPECT_EQ(api, 0u);
}

TEST(VarSet, EqualSetsShareOneIndex)
{
    pt_VarSet vs;
    // a and b hold the same attributes and properties in a different order, so both get index 1.
    // The vector spells the attribute "STYLE" and still matches c at index 2, which shows that
    // attribute names are compared in any case.
    const char* a[] = {"style", "Normal", "props", "color:red; font-size:12pt", nullptr};
    const char* b[] = {"props", "font-size:12pt; color:red", "style", "Normal", nullptr};
    const char* c[] = {"style", "Normal", nullptr};
    const APIndex ia = store(vs, a);
    EXPECT_EQ(ia, 1u);
    EXPECT_EQ(store(vs, b), ia);
    EXPECT_EQ(store(vs, c), 2u);

    UT_Vector vec;
    vec.addItem(const_cast<char*>("STYLE"));
    vec.addItem(const_cast<char*>("Normal"));
    APIndex iv = 0;
    ASSERT_TRUE(vs.storeAP(&vec, &iv));
    EXPECT_EQ(iv, 2u);
    const char* value = nullptr;
    // Property values are kept as written.
    ASSERT_TRUE(vs.getAP(ia)->getProperty("color", value));
    EXPECT_STREQ(value, "red");
}

TEST(VarSet, UnreadablePropsFailTheStore)
{
    pt_VarSet vs;
    // A trailing ';' and an item without a colon both make the props text unreadable. The store
    // fails, api stays 42 and no set is added.
    const char* trailing[] = {"props", "color:red;", nullptr};
    const char* noColon[] = {"props", "color:red; bold", nullptr};
    APIndex api = 42;
    EXPECT_FALSE(vs.storeAP(trailing, &api));
    EXPECT_FALSE(vs.storeAP(noColon, &api));
    EXPECT_EQ(api, 42u);
    EXPECT_EQ(vs.getAP(1), nullptr);
}

// Lists handed over again (an importer does this for every run of text)
// keep their index, also after very many different lists.
TEST(VarSet, RepeatedListsKeepTheirIndex)
{
    pt_VarSet vs;
    // Lists whose joined text is the same, "abc", still get separate indexes, because names and
    // values are compared apart.
    const char* ab_c[] = {"ab", "c", nullptr};
    const char* a_bc[] = {"a", "bc", nullptr};
    EXPECT_EQ(store(vs, ab_c), 1u);
    EXPECT_EQ(store(vs, a_bc), 2u);
    EXPECT_EQ(store(vs, ab_c), 1u);
    EXPECT_EQ(store(vs, a_bc), 2u);
    EXPECT_EQ(vs.getAP(3), nullptr);

    const char* trailing[] = {"props", "color:red;", nullptr};
    APIndex api = 42;
    // A failing list also fails when it is given again, and it still leaves api alone.
    EXPECT_FALSE(vs.storeAP(trailing, &api));
    EXPECT_FALSE(vs.storeAP(trailing, &api));
    EXPECT_EQ(api, 42u);

    std::vector<std::string> props;
    for (int k = 0; k < 5000; k++)
        props.push_back("font-size:" + std::to_string(k) + "pt");
    // Round one adds 5000 new sets, at indexes 3 to 5002. Round two hands the same lists over
    // again and must find every one of them at the same index. For example, k = 4321 maps to 4324,
    // which holds "4321pt".
    for (int round = 0; round < 2; round++)
        for (int k = 0; k < 5000; k++)
        {
            const char* list[] = {"props", props[k].c_str(), nullptr};
            ASSERT_EQ(store(vs, list), 3u + k) << round << " " << k;
        }
    EXPECT_EQ(store(vs, a_bc), 2u);
    const char* value = nullptr;
    ASSERT_TRUE(vs.getAP(3u + 4321)->getProperty("font-size", value));
    EXPECT_STREQ(value, "4321pt");
    // Exactly 5000 sets were added, so 5003 is unused.
    EXPECT_EQ(vs.getAP(3u + 5000), nullptr);
}

// A list with one large value costs about the value's size: only the set
// keeps a copy.  Met again, it still finds its set.
TEST(VarSet, LargeValueIsHeldOnce)
{
    // The value is 8 MiB of 'v'. Storing a null list first creates the empty sets, so they are not
    // counted in the heap measurement.
    const std::string big(8u << 20, 'v');
    const char* list[] = {"style", big.c_str(), nullptr};
    pt_VarSet vs;
    store(vs, nullptr);
    const size_t before = lekvano_test::heapBytesInUse();
    EXPECT_EQ(store(vs, list), 1u);
    // Storing the list may grow the heap by at most the value's size plus 64 KiB, which rules out
    // a second full copy of the value.
    EXPECT_LE(lekvano_test::heapBytesInUse() - before, big.size() + 65536);
    EXPECT_EQ(store(vs, list), 1u);
    const char* value = nullptr;
    ASSERT_TRUE(vs.getAP(1)->getAttribute("style", value));
    EXPECT_EQ(big, value);
}

TEST(VarSet, TextIndexesAndContiguity)
{
    pt_VarSet vs;
    // Nothing can be read before any text has been appended.
    EXPECT_EQ(vs.getPointer(0), nullptr);
    const BufIndex ab = append(vs, u"ab");
    const BufIndex cde = append(vs, u"cde");
    // Text indexes count UCS-2 units, so "cde" starts right after the two units of "ab".
    EXPECT_EQ(ab, 0u);
    EXPECT_EQ(cde, 2u);
    EXPECT_EQ(text(vs, ab, 5), u"abcde");
    EXPECT_EQ(text(vs, vs.getBufIndex(cde, 1), 2), u"de");
    // isContiguous holds when the first index plus the length equals the second index: 0 + 2 = 2.
    // Lengths 1 and 3 miss it.
    EXPECT_TRUE(vs.isContiguous(ab, 2, cde));
    EXPECT_FALSE(vs.isContiguous(ab, 1, cde));
    EXPECT_FALSE(vs.isContiguous(ab, 3, cde));
    // Nothing can be read past the stored text.
    EXPECT_EQ(vs.getPointer(6), nullptr);

    BufIndex bi = 9;
    // Appending nothing succeeds and reports the next free index, 5, without adding any text.
    EXPECT_TRUE(vs.appendBuf(nullptr, 0, &bi));
    EXPECT_EQ(bi, 5u);
}

TEST(VarSet, ReservedTextKeepsItsIndexes)
{
    pt_VarSet vs;
    const BufIndex first = append(vs, u"ab");
    // Reserving space does not move any indexes, so "cd" still follows "ab" at index 2.
    EXPECT_TRUE(vs.reserveBuf(50000));
    const BufIndex second = append(vs, u"cd");
    EXPECT_TRUE(vs.isContiguous(first, 2, second));
    EXPECT_EQ(text(vs, first, 4), u"abcd");
    // Past 32 bits in all, counting the text already held.
    EXPECT_FALSE(vs.reserveBuf(0xFFFFFFFFu - 3));
    EXPECT_EQ(text(vs, first, 4), u"abcd");
}

TEST(VarSet, EditingFillsTheSecondHalf)
{
    pt_VarSet vs;
    const char* loaded[] = {"style", "Normal", nullptr};
    EXPECT_EQ(store(vs, loaded), 1u);
    const BufIndex first = append(vs, u"abc");

    // Switching back to loading before any editing keeps appends in the first half, so "d"
    // continues at 3.
    vs.setPieceTableState(PTSTATE_LOADING);
    EXPECT_EQ(append(vs, u"d"), 3u);
    vs.setPieceTableState(PTSTATE_EDITING);

    const BufIndex edited = append(vs, u"xy");
    // Once editing starts, text goes to the second half, beginning at 0x80000000.
    EXPECT_EQ(edited, 0x80000000u);
    EXPECT_EQ(text(vs, edited, 2), u"xy");
    EXPECT_EQ(text(vs, first, 4), u"abcd");
    // Text is never contiguous across the halves: 0 + 4 is 4, not 0x80000000.
    EXPECT_FALSE(vs.isContiguous(first, 4, edited));
    EXPECT_FALSE(vs.isContiguous(vs.getBufIndex(0, 0), 0, 0x80000000u));
    EXPECT_TRUE(vs.isContiguous(edited, 2, append(vs, u"z")));
    EXPECT_EQ(vs.getBufIndex(edited, 2), 0x80000002u);

    const char* fresh[] = {"style", "Heading 1", nullptr};
    // A new set while editing gets 0x80000001, right after the second half's empty set. A set
    // stored while loading is still found at 1.
    EXPECT_EQ(store(vs, fresh), 0x80000001u);
    EXPECT_EQ(store(vs, loaded), 1u);
    EXPECT_EQ(store(vs, fresh), 0x80000001u);

    // There is no way back to the first half.
    vs.setPieceTableState(PTSTATE_LOADING);
    EXPECT_EQ(append(vs, u"w"), 0x80000003u);
}

TEST(VarSet, MergeByMode)
{
    pt_VarSet vs;
    const char* base[] = {"style", "Normal", "props", "color:red; font-size:12pt", nullptr};
    const APIndex old = store(vs, base);

    const char* sameColor[] = {"color", "RED", nullptr};
    const char* blue[] = {"color", "blue", nullptr};
    const char* absent[] = {"font-weight", "", nullptr};
    const char* styleAttr[] = {"style", "Normal", nullptr};
    const char* heading[] = {"style", "Heading 1", nullptr};
    const char* sizeName[] = {"font-size", "", nullptr};

    // out is reused by every merge. Each call overwrites it with the index of the set that call
    // produced or found.
    APIndex out = 0;
    // Adding a colour the set already holds, differing only in case, gives back the old index. So
    // does removing a property the set does not hold.
    ASSERT_TRUE(vs.mergeAP(CHANGEFMT_ADD, old, nullptr, sameColor, &out));
    EXPECT_EQ(out, old);
    ASSERT_TRUE(vs.mergeAP(CHANGEFMT_REMOVE, old, nullptr, absent, &out));
    EXPECT_EQ(out, old);

    // Adding a different colour stores a new set that keeps the old font-size.
    ASSERT_TRUE(vs.mergeAP(CHANGEFMT_ADD, old, nullptr, blue, &out));
    EXPECT_NE(out, old);
    const char* value = nullptr;
    ASSERT_TRUE(vs.getAP(out)->getProperty("color", value));
    EXPECT_STREQ(value, "blue");
    EXPECT_TRUE(vs.getAP(out)->getProperty("font-size", value));
    // The same change again finds the set it stored before.
    APIndex again = 0;
    ASSERT_TRUE(vs.mergeAP(CHANGEFMT_ADD, old, nullptr, blue, &again));
    EXPECT_EQ(again, out);

    // CHANGEFMT_REMOVE drops the named properties. The value in the list is left empty here.
    ASSERT_TRUE(vs.mergeAP(CHANGEFMT_REMOVE, old, nullptr, sizeName, &out));
    EXPECT_FALSE(vs.getAP(out)->getProperty("font-size", value));
    EXPECT_TRUE(vs.getAP(out)->getProperty("color", value));

    // Adding a style drops every property, even when the style is held.
    ASSERT_TRUE(vs.mergeAP(CHANGEFMT_ADDSTYLE, old, styleAttr, nullptr, &out));
    EXPECT_NE(out, old);
    EXPECT_FALSE(vs.getAP(out)->hasProperties());
    const APIndex plain = out;
    // Giving the style the set already holds returns that set. A different style replaces the
    // style attribute.
    ASSERT_TRUE(vs.mergeAP(CHANGEFMT_ADDSTYLE, plain, styleAttr, nullptr, &out));
    EXPECT_EQ(out, plain);
    ASSERT_TRUE(vs.mergeAP(CHANGEFMT_ADDSTYLE, plain, heading, nullptr, &out));
    ASSERT_TRUE(vs.getAP(out)->getAttribute("style", value));
    EXPECT_STREQ(value, "Heading 1");

    // An unknown mode, an index with no set and unreadable props text each make the merge fail.
    EXPECT_FALSE(vs.mergeAP(static_cast<_PTChangeFmt>(3), old, nullptr, blue, &out));
    EXPECT_FALSE(vs.mergeAP(CHANGEFMT_ADD, 77, nullptr, blue, &out));
    const char* bad[] = {"props", "x", nullptr};
    EXPECT_FALSE(vs.mergeAP(CHANGEFMT_ADD, old, bad, nullptr, &out));
}
