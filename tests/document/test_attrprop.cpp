/*
 * Exercises PP_AttrProp and pp_TableAttrProp through their public calls: how a "props" value is
 * split into properties, how names are folded or kept, the order of enumeration, duplicates,
 * checksums, cloning, assignment and table lookup. The helpers turn a set into ordered name/value
 * pairs through the getNth getters, so each test states the whole content it expects. readOnlySet
 * builds and marks a set read-only, the state in which checksums and matches are compared here.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../common/heap_bytes.h"
#include "pp_AttrProp.h"
#include "pt_VarSet.h"
#include "ut_vector.h"

namespace
{
// Name/value pairs in the getter's order; a null value shows as "<null>" so it differs from an
// empty one.
typedef std::vector<std::pair<std::string, std::string>> Pairs;

// Every pair the getter gives, in its order.
Pairs pairsOf(const PP_AttrProp& ap,
              UT_Boolean (PP_AttrProp::*getNth)(int, const char*&, const char*&) const)
{
    Pairs out;
    const char* name = nullptr;
    const char* value = nullptr;
    // Walks indices from 0 until the getter refuses one, so a set with gaps would end the list
    // early.
    for (int i = 0; (ap.*getNth)(i, name, value); i++)
        out.emplace_back(name, value ? value : "<null>");
    return out;
}

Pairs properties(const PP_AttrProp& ap)
{
    return pairsOf(ap, &PP_AttrProp::getNthProperty);
}

Pairs attributes(const PP_AttrProp& ap)
{
    return pairsOf(ap, &PP_AttrProp::getNthAttribute);
}

std::unique_ptr<PP_AttrProp> readOnlySet(const char** attrs, const char** props = nullptr)
{
    auto ap = std::make_unique<PP_AttrProp>();
    // A failed fill is only reported. The partly filled set is still marked and returned, so
    // callers get whatever was stored before the failure.
    EXPECT_TRUE(ap->setAttributes(attrs));
    EXPECT_TRUE(ap->setProperties(props));
    ap->markReadOnly();
    return ap;
}
} // namespace

// A set costs about what it holds: a file of many small formats must not
// pay a block of fixed size for each, and one large value costs about its
// own size.
TEST(AttrProp, SetsCostAboutWhatTheyHold)
{
    using lekvano_test::heapBytesInUse;
    // Averaging over 2000 sets evens out the allocator's per-block rounding; the bound is 1536
    // bytes per set holding a short name and two short properties.
    const int count = 2000;
    std::vector<std::unique_ptr<PP_AttrProp>> sets;
    sets.reserve(count);
    const size_t before = heapBytesInUse();
    for (int k = 0; k < count; k++)
    {
        const std::string name = "style " + std::to_string(k);
        const char* attrs[] = {"name", name.c_str(), "props", "font-size:12pt; color:ff0000", nullptr};
        sets.push_back(readOnlySet(attrs));
    }
    const size_t perSet = (heapBytesInUse() - before) / count;
    EXPECT_LE(perSet, 1536u) << perSet;
    sets.clear();

    // An 8 MiB value. For "props" it gets an "x:" prefix so it parses as a single property. Either
    // way the set may cost its size plus 64 KiB.
    const std::string big(8u << 20, 'v');
    for (const char* name : {"style", "props"})
    {
        const std::string value = std::string(name) == "props" ? "x:" + big : big;
        const size_t start = heapBytesInUse();
        PP_AttrProp ap;
        EXPECT_TRUE(ap.setAttribute(name, value.c_str()));
        EXPECT_LE(heapBytesInUse() - start, big.size() + 65536) << name;
    }
}

TEST(AttrProp, PropsValueIsReadAsPairs)
{
    // Each case gives the value, the expected result and the properties stored. A failed reading
    // keeps the pairs read before the bad piece, so UT_FALSE does not mean nothing was stored.
    const struct
    {
        const char* value;
        UT_Boolean ok;
        Pairs stored;
    } cases[] = {
        {"a:b", UT_TRUE, {{"a", "b"}}},
        {"a:b;", UT_FALSE, {{"a", "b"}}},
        {"a:b; ", UT_FALSE, {{"a", "b"}}},
        {"a:b; c", UT_FALSE, {{"a", "b"}}},
        // A piece without a colon stops the reading; nothing runs on past ";".
        {"a:b; c; d:e", UT_FALSE, {{"a", "b"}}},
        {"", UT_FALSE, {}},
        {"   ", UT_FALSE, {}},
        {"color:", UT_TRUE, {{"color", ""}}},
        {"font-size:12pt; font-weight:bold", UT_TRUE, {{"font-size", "12pt"}, {"font-weight", "bold"}}},
        {" font-size :12pt ;color: red", UT_TRUE, {{"color", "red"}, {"font-size ", "12pt "}}},
        {"url:http://x:80/", UT_TRUE, {{"url", "http://x:80/"}}},
        {"\tx:\n1", UT_TRUE, {{"x", "1"}}},
        {"a:1;a:2", UT_TRUE, {{"a", "2"}}},
        // A refused case variant does not stop the reading.
        {"color:red;Color:blue;b:c", UT_TRUE, {{"b", "c"}, {"color", "red"}}},
    };
    for (const auto& c : cases)
    {
        PP_AttrProp ap;
        EXPECT_EQ(ap.setAttribute("props", c.value), c.ok) << '"' << c.value << '"';
        EXPECT_EQ(properties(ap), c.stored) << '"' << c.value << '"';
        EXPECT_TRUE(attributes(ap).empty());
    }

    PP_AttrProp missing;
    // A null value for the props name fails and stores nothing, and the name is matched whatever
    // its case, as "Props" below parses.
    EXPECT_FALSE(missing.setAttribute("PROPS", nullptr));
    EXPECT_FALSE(missing.hasProperties());
    PP_AttrProp upper;
    EXPECT_TRUE(upper.setAttribute("Props", "k:v"));
    EXPECT_EQ(properties(upper), (Pairs{{"k", "v"}}));
}

TEST(AttrProp, AttributeNamesAreFoldedAndLookupsExact)
{
    PP_AttrProp ap;
    // Attribute names are stored lower-cased and looked up exactly, so "STYLE" misses; property
    // names are stored as given, so only "Font-Family" finds this one.
    EXPECT_TRUE(ap.setAttribute("STYLE", "Normal"));
    const char* value = nullptr;
    EXPECT_FALSE(ap.getAttribute("STYLE", value));
    ASSERT_TRUE(ap.getAttribute("style", value));
    EXPECT_STREQ(value, "Normal");
    EXPECT_FALSE(ap.setAttribute("", "x"));
    EXPECT_FALSE(ap.setAttribute(nullptr, "x"));

    EXPECT_TRUE(ap.setProperty("Font-Family", "Arial"));
    EXPECT_FALSE(ap.getProperty("font-family", value));
    ASSERT_TRUE(ap.getProperty("Font-Family", value));
    EXPECT_STREQ(value, "Arial");

    PP_AttrProp empty;
    EXPECT_FALSE(empty.getAttribute("style", value));
    EXPECT_FALSE(empty.getProperty("color", value));
    const char* name = nullptr;
    EXPECT_FALSE(empty.getNthAttribute(0, name, value));
    EXPECT_FALSE(empty.getNthProperty(-1, name, value));
}

TEST(AttrProp, RepeatedAndCaseVariantNamesLeaveNoTrace)
{
    PP_AttrProp ap;
    EXPECT_TRUE(ap.setAttribute("type", "image"));
    // A repeated attribute, in any case, is refused and the first value kept. A repeated property
    // replaces the value, while a case variant of a stored property is refused.
    EXPECT_FALSE(ap.setAttribute("type", "field"));
    EXPECT_FALSE(ap.setAttribute("TYPE", "field"));
    const char* value = nullptr;
    ASSERT_TRUE(ap.getAttribute("type", value));
    EXPECT_STREQ(value, "image");
    EXPECT_EQ(attributes(ap), (Pairs{{"type", "image"}}));

    EXPECT_TRUE(ap.setProperty("color", "red"));
    EXPECT_TRUE(ap.setProperty("color", "blue"));
    EXPECT_FALSE(ap.setProperty("Color", "green"));
    EXPECT_FALSE(ap.getProperty("Color", value));
    ASSERT_TRUE(ap.getProperty("color", value));
    EXPECT_STREQ(value, "blue");
    EXPECT_EQ(properties(ap), (Pairs{{"color", "blue"}}));

    // Only accepted entries count towards the checksum.
    ap.markReadOnly();
    // Here the checksum equals the summed lengths of the stored names and values: "type" 4,
    // "image" 5, "color" 5, "blue" 4, giving 18.
    EXPECT_EQ(ap.getCheckSum(), std::string("typeimagecolorblue").size());
}

TEST(AttrProp, EnumerationIsAlphabeticalIgnoringCase)
{
    PP_AttrProp ap;
    const char* props[] = {"b", "1", "C", "2", "a", "3", "Z", "5", "a-b", "6", nullptr};
    EXPECT_TRUE(ap.setProperties(props));
    // Sorted ignoring case: "a" sorts before "a-b" as its prefix, and "C" sits between "b" and
    // "Z".
    EXPECT_EQ(properties(ap), (Pairs{{"a", "3"}, {"a-b", "6"}, {"b", "1"}, {"C", "2"}, {"Z", "5"}}));
    EXPECT_TRUE(ap.hasProperties());
}

TEST(AttrProp, ListFormsStopAtTheFirstFailure)
{
    PP_AttrProp ap;
    const char* attrs[] = {"a", "1", "props", "x:y;", "b", "2", nullptr};
    // Entries are set in list order up to the first failure. "a" is stored, the bad props value
    // still leaves x:y, and "b" is never reached.
    EXPECT_FALSE(ap.setAttributes(attrs));
    EXPECT_EQ(attributes(ap), (Pairs{{"a", "1"}}));
    EXPECT_EQ(properties(ap), (Pairs{{"x", "y"}}));

    const char* none[] = {nullptr};
    EXPECT_TRUE(ap.setAttributes(none));
    EXPECT_TRUE(ap.setAttributes(static_cast<const char**>(nullptr)));
    EXPECT_TRUE(ap.setProperties(nullptr));

    UT_Vector vec;
    const char* items[] = {"Name", "v1", "other", "v2", "odd"};
    for (const char* s : items)
        vec.addItem(const_cast<char*>(s));
    PP_AttrProp fromVector;
    EXPECT_TRUE(fromVector.setAttributes(&vec));
    // Names from a vector are folded too ("Name" becomes "name"), and a last item without a
    // partner is ignored.
    EXPECT_EQ(attributes(fromVector), (Pairs{{"name", "v1"}, {"other", "v2"}}));
    EXPECT_TRUE(fromVector.setAttributes(static_cast<const UT_Vector*>(nullptr)));
}

TEST(AttrProp, PresenceQueries)
{
    const char* attrs[] = {"style", "Heading 1", nullptr};
    const char* props[] = {"color", "Red", "font-size", "12pt", nullptr};
    auto ap = readOnlySet(attrs, props);

    const char* sameValues[] = {"style", "heading 1", nullptr};
    const char* colorRed[] = {"color", "RED", nullptr};
    const char* colorBlue[] = {"color", "blue", nullptr};
    const char* upperName[] = {"STYLE", "Heading 1", nullptr};
    const char* propsName[] = {"props", "color:Red", nullptr};
    const char* absent[] = {"dataid", "x", "lang", "y", nullptr};
    // areAlreadyPresent compares values ignoring case ("heading 1", "RED") but attribute names
    // exactly, so "STYLE" is absent. A "props" attribute is not split into properties, and two
    // null lists count as present.
    EXPECT_TRUE(ap->areAlreadyPresent(sameValues, colorRed));
    EXPECT_TRUE(ap->areAlreadyPresent(nullptr, nullptr));
    EXPECT_FALSE(ap->areAlreadyPresent(nullptr, colorBlue));
    EXPECT_FALSE(ap->areAlreadyPresent(upperName, nullptr));
    EXPECT_FALSE(ap->areAlreadyPresent(propsName, nullptr));
    EXPECT_FALSE(ap->areAlreadyPresent(absent, nullptr));

    // True as soon as one name is found, whatever its value; two null lists give false.
    EXPECT_TRUE(ap->areAnyOfTheseNamesPresent(absent, colorBlue));
    EXPECT_TRUE(ap->areAnyOfTheseNamesPresent(sameValues, nullptr));
    EXPECT_FALSE(ap->areAnyOfTheseNamesPresent(absent, nullptr));
    EXPECT_FALSE(ap->areAnyOfTheseNamesPresent(upperName, nullptr));
    EXPECT_FALSE(ap->areAnyOfTheseNamesPresent(nullptr, nullptr));
}

TEST(AttrProp, ExactMatch)
{
    const char* a1[] = {"style", "Normal", "props", "font-family:Times New Roman; color:red", nullptr};
    const char* a2[] = {"props", "color:red; font-family:Times New Roman", "STYLE", "Normal", nullptr};
    const char* a3[] = {"style", "normal", "props", "font-family:times new roman; color:RED", nullptr};
    const char* a4[] = {"style", "Normal", "props", "font-family:Times New Roman; color:red; x:", nullptr};
    const char* a5[] = {"style", "Normal", "props", "font-family:Times New Roman; color:rod", nullptr};
    auto s1 = readOnlySet(a1);
    // A match ignores entry order, attribute name case and value case (a2, a3). An extra empty
    // property (a4) or a different value (a5) breaks it.
    EXPECT_TRUE(s1->isExactMatch(readOnlySet(a2).get()));
    EXPECT_TRUE(s1->isExactMatch(readOnlySet(a3).get()));
    EXPECT_FALSE(s1->isExactMatch(readOnlySet(a4).get()));
    EXPECT_FALSE(s1->isExactMatch(readOnlySet(a5).get()));
    EXPECT_FALSE(s1->isExactMatch(nullptr));

    // A name moved from attributes to properties keeps the checksum but not
    // the counts.
    const char* attrOnly[] = {"ab", "c", nullptr};
    const char* propOnly[] = {"ab", "c", nullptr};
    auto byAttr = readOnlySet(attrOnly);
    auto byProp = readOnlySet(nullptr, propOnly);
    // Both checksums are the length of "ab" plus "c", 3, but one set has an attribute and the
    // other a property, so they do not match.
    EXPECT_EQ(byAttr->getCheckSum(), byProp->getCheckSum());
    EXPECT_FALSE(byAttr->isExactMatch(byProp.get()));

    PP_AttrProp empty1, empty2;
    empty1.markReadOnly();
    empty2.markReadOnly();
    EXPECT_TRUE(empty1.isExactMatch(&empty2));
}

TEST(AttrProp, MissingValuesCountAsEmpty)
{
    PP_AttrProp withNull, withEmpty;
    EXPECT_TRUE(withNull.setAttribute("dataid", nullptr));
    EXPECT_TRUE(withEmpty.setAttribute("dataid", ""));
    withNull.markReadOnly();
    withEmpty.markReadOnly();
    // A null value is stored as empty: the checksum is just the length of "dataid", 6, and it
    // matches an explicit "".
    EXPECT_EQ(withNull.getCheckSum(), 6u);
    EXPECT_TRUE(withNull.isExactMatch(&withEmpty));
    const char* list[] = {"dataid", "", nullptr};
    EXPECT_TRUE(withNull.areAlreadyPresent(list, nullptr));
}

TEST(AttrProp, CloneWithReplacements)
{
    const char* attrs[] = {"style", "Normal", "dataid", "image0", "props", "color:red; font-size:12pt", nullptr};
    auto ap = readOnlySet(attrs);

    const char* newAttrs[] = {"STYLE", "Heading 1", nullptr};
    const char* newProps[] = {"color", "blue", nullptr};
    // Replacement attributes are found by folded name. With UT_FALSE the other properties stay;
    // the copy is writable.
    std::unique_ptr<PP_AttrProp> keep(ap->cloneWithReplacements(newAttrs, newProps, UT_FALSE));
    ASSERT_TRUE(keep);
    EXPECT_FALSE(keep->isReadOnly());
    EXPECT_EQ(attributes(*keep), (Pairs{{"dataid", "image0"}, {"style", "Heading 1"}}));
    EXPECT_EQ(properties(*keep), (Pairs{{"color", "blue"}, {"font-size", "12pt"}}));

    // UT_TRUE drops the old properties before adding the new ones, while attributes are kept.
    std::unique_ptr<PP_AttrProp> clear(ap->cloneWithReplacements(nullptr, newProps, UT_TRUE));
    ASSERT_TRUE(clear);
    EXPECT_EQ(attributes(*clear), (Pairs{{"dataid", "image0"}, {"style", "Normal"}}));
    EXPECT_EQ(properties(*clear), (Pairs{{"color", "blue"}}));

    // A "props" attribute among the replacements adds properties.
    const char* viaProps[] = {"props", "font-size:8pt", nullptr};
    std::unique_ptr<PP_AttrProp> sized(ap->cloneWithReplacements(viaProps, nullptr, UT_FALSE));
    ASSERT_TRUE(sized);
    EXPECT_EQ(properties(*sized), (Pairs{{"color", "red"}, {"font-size", "8pt"}}));

    // Failures give null and leave the source alone.
    const char* bad[] = {"props", "x", nullptr};
    // A props value without a colon makes the clone fail with null.
    EXPECT_EQ(ap->cloneWithReplacements(bad, nullptr, UT_FALSE), nullptr);
    EXPECT_EQ(properties(*ap), (Pairs{{"color", "red"}, {"font-size", "12pt"}}));
}

TEST(AttrProp, CloneWithElimination)
{
    const char* attrs[] = {"style", "Normal", "dataid", "image0", "props", "color:red; font-size:12pt", nullptr};
    auto ap = readOnlySet(attrs);

    const char* noStyle[] = {"Style", "", nullptr};
    // Names are matched ignoring case and the values in the list are not looked at, whether empty
    // or null.
    std::unique_ptr<PP_AttrProp> a(ap->cloneWithElimination(noStyle, nullptr));
    ASSERT_TRUE(a);
    EXPECT_EQ(attributes(*a), (Pairs{{"dataid", "image0"}}));
    EXPECT_EQ(properties(*a), (Pairs{{"color", "red"}, {"font-size", "12pt"}}));

    const char* noColor[] = {"COLOR", nullptr, nullptr};
    std::unique_ptr<PP_AttrProp> b(ap->cloneWithElimination(nullptr, noColor));
    ASSERT_TRUE(b);
    EXPECT_EQ(properties(*b), (Pairs{{"font-size", "12pt"}}));

    // With nothing to drop the clone equals the source, once marked read-only.
    std::unique_ptr<PP_AttrProp> whole(ap->cloneWithElimination(nullptr, nullptr));
    ASSERT_TRUE(whole);
    whole->markReadOnly();
    EXPECT_TRUE(whole->isExactMatch(ap.get()));
}

TEST(AttrProp, AssignmentAddsEntries)
{
    const char* attrs[] = {"style", "Normal", "props", "color:red", nullptr};
    auto src = readOnlySet(attrs);
    PP_AttrProp dst;
    dst.setAttribute("style", "Mine");
    dst.setAttribute("lang", "uk");
    dst.setProperty("color", "blue");
    // Assignment adds the source's entries to what dst holds. The attribute "style" keeps "Mine"
    // since repeats are refused, the property "color" is overwritten, and "lang" stays. The result
    // is not read-only and its checksum reads 0.
    dst = *src;
    EXPECT_EQ(attributes(dst), (Pairs{{"lang", "uk"}, {"style", "Mine"}}));
    EXPECT_EQ(properties(dst), (Pairs{{"color", "red"}}));
    EXPECT_FALSE(dst.isReadOnly());
    EXPECT_EQ(dst.getCheckSum(), 0u);
    // Assigning a set to itself changes nothing.
    dst = dst;
    EXPECT_EQ(properties(dst), (Pairs{{"color", "red"}}));
}

TEST(TableAttrProp, OwnsAndFindsSets)
{
    pp_TableAttrProp table;
    unsigned int sub = 99;
    EXPECT_EQ(table.getAP(0), nullptr);
    // Indices are handed out in creation order from 0. A set made without lists is index 0, and
    // one made from lists is marked read-only.
    ASSERT_TRUE(table.createAP(&sub));
    EXPECT_EQ(sub, 0u);

    const char* attrs[] = {"style", "Normal", nullptr};
    const char* props[] = {"color", "red", nullptr};
    ASSERT_TRUE(table.createAP(attrs, props, &sub));
    EXPECT_EQ(sub, 1u);
    ASSERT_NE(table.getAP(1), nullptr);
    EXPECT_TRUE(table.getAP(1)->isReadOnly());
    EXPECT_EQ(table.getAP(2), nullptr);

    auto probe = readOnlySet(attrs, props);
    sub = 99;
    ASSERT_TRUE(table.findMatch(probe.get(), &sub));
    EXPECT_EQ(sub, 1u);

    // A set that fails to fill stays in the table.
    const char* bad[] = {"props", "x:y;", nullptr};
    // The failed fill still takes index 2, so the next set gets 3.
    EXPECT_FALSE(table.createAP(bad, nullptr, &sub));
    EXPECT_NE(table.getAP(2), nullptr);

    UT_Vector vec;
    vec.addItem(const_cast<char*>("lang"));
    vec.addItem(const_cast<char*>("uk"));
    ASSERT_TRUE(table.createAP(&vec, &sub));
    EXPECT_EQ(sub, 3u);

    PP_AttrProp* added = new PP_AttrProp();
    ASSERT_TRUE(table.addAP(added, &sub));
    EXPECT_EQ(sub, 4u);
    // The table keeps the given pointer itself at index 4; the test does not free it.
    EXPECT_EQ(table.getAP(4), added);

    PP_AttrProp other;
    const char* unknown[] = {"x", "y", nullptr};
    other.setAttributes(unknown);
    other.markReadOnly();
    EXPECT_FALSE(table.findMatch(&other, &sub));
}

TEST(TableAttrProp, FindMatchGivesTheFirstEqualSet)
{
    pp_TableAttrProp table;
    const char* normal[] = {"style", "Normal", nullptr};
    const char* red[] = {"color", "red", nullptr};
    unsigned int sub = 99;
    ASSERT_TRUE(table.createAP(normal, nullptr, &sub));
    ASSERT_TRUE(table.createAP(nullptr, red, &sub));
    ASSERT_TRUE(table.createAP(normal, nullptr, &sub));  // a second copy
    ASSERT_EQ(sub, 2u);

    // Names and values are compared ignoring case.
    const char* shouted[] = {"STYLE", "NORMAL", nullptr};
    auto probe = readOnlySet(shouted);
    // The first equal set is found, index 0 and not the copy at 2; names and values are compared
    // ignoring case.
    ASSERT_TRUE(table.findMatch(probe.get(), &sub));
    EXPECT_EQ(sub, 0u);
    const char* blue[] = {"color", "Blue", nullptr};
    EXPECT_FALSE(table.findMatch(readOnlySet(nullptr, blue).get(), &sub));

    // A set stored before it was filled is found once it is.
    PP_AttrProp* late = new PP_AttrProp();
    ASSERT_TRUE(table.addAP(late, &sub));
    ASSERT_EQ(sub, 3u);
    // An empty set at index 3 does not match until it is filled and marked read-only.
    EXPECT_FALSE(table.findMatch(readOnlySet(nullptr, blue).get(), &sub));
    ASSERT_TRUE(late->setProperties(blue));
    late->markReadOnly();
    ASSERT_TRUE(table.findMatch(readOnlySet(nullptr, blue).get(), &sub));
    EXPECT_EQ(sub, 3u);

    // Many sets, each found at its own place.
    std::vector<std::string> sizes;
    // (2999 - k) % 100 equals 99 - k % 100, so each pair depends only on k % 100: just 100
    // different sets, repeated 30 times.
    for (int k = 0; k < 3000; k++)
        sizes.push_back(std::to_string(k % 100) + "pt");
    for (int k = 0; k < 3000; k++)
    {
        const char* list[] = {"font-size", sizes[k].c_str(), "margin", sizes[2999 - k].c_str(), nullptr};
        ASSERT_TRUE(table.createAP(nullptr, list, &sub));
    }
    for (int k = 0; k < 3000; k += 7)
    {
        const char* list[] = {"margin", sizes[2999 - k].c_str(), "font-size", sizes[k].c_str(), nullptr};
        ASSERT_TRUE(table.findMatch(readOnlySet(nullptr, list).get(), &sub));
        // Indices 0 to 3 are taken, so the first copy of a pair sits at 4 + k % 100. For example,
        // k = 105 matches the set made at k = 5, which is index 9. The probe lists the pair in the
        // other order.
        EXPECT_EQ(sub, 4u + k % 100) << k;  // pairs repeat every 100 sets
    }
}
