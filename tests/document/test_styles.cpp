// Built-in and document styles, and property lookup through them.

#include <string>

#include <gtest/gtest.h>

#include "pd_Style.h"
#include "pp_AttrProp.h"
#include "pp_Property.h"
#include "recording_listener.h"

namespace
{
// A read-only set made from a list, owned by the test.
struct Set
{
    // Fills the set from the null-terminated name, value list and then marks it read-only. A
    // refused list shows up as a test failure, but construction still finishes.
    explicit Set(const char** attributes)
    {
        EXPECT_TRUE(ap.setAttributes(attributes));
        ap.markReadOnly();
    }
    PP_AttrProp ap;
};

// Turns a null answer from PP_evalProperty into the text "<null>", so every case can be compared
// as a string, including the cases where no property is found.
std::string eval(const char* name, const PP_AttrProp* span, const PP_AttrProp* block,
                 const PP_AttrProp* section, PD_Document* doc, UT_Boolean expand = UT_TRUE)
{
    const char* v = PP_evalProperty(name, span, block, section, doc, expand);
    return v ? v : "<null>";
}
} // namespace

// A fresh LoadingDocument holds ten built-in styles, and enumStyles hands them out by index in
// alphabetical order. Past the last one enumStyles answers false, so k ends at 10.
TEST(Styles, BuiltinStylesInAlphabeticalOrder)
{
    LoadingDocument doc;
    const char* expected[] = {"Block Text",    "Bullet List",   "Heading 1",  "Heading 2",
                              "Heading 3",     "Lower Case List", "Normal",   "Numbered List",
                              "Plain Text",    "Upper Case List"};
    unsigned int k = 0;
    const char* name = nullptr;
    const PD_Style* style = nullptr;
    for (; doc.enumStyles(k, &name, &style); ++k)
    {
        // Keeps expected[k] inside the array if enumStyles were to hand out more than ten styles.
        ASSERT_LT(k, 10u);
        EXPECT_STREQ(name, expected[k]);
        EXPECT_FALSE(style->isUserDefined()) << name;
        EXPECT_FALSE(style->isCharStyle()) << name;
    }
    EXPECT_EQ(k, 10u);

    PD_Style* numbered = nullptr;
    ASSERT_TRUE(doc.getStyle("Numbered List", &numbered));
    const char* v = nullptr;
    // Numbered List carries both properties and a "type" attribute, and each is read through its
    // own getter.
    ASSERT_TRUE(numbered->getProperty("field-color", v));
    EXPECT_STREQ(v, "ffffff");
    ASSERT_TRUE(numbered->getProperty("format", v));
    EXPECT_STREQ(v, "%*%d.");
    ASSERT_TRUE(numbered->getAttribute("type", v));
    EXPECT_STREQ(v, "P");

    PD_Style* normal = nullptr;
    ASSERT_TRUE(doc.getStyle("Normal", &normal));
    // Normal has no base and is followed by itself. Numbered List is based on Normal and is
    // followed by itself.
    EXPECT_EQ(normal->getBasedOn(), nullptr);
    EXPECT_EQ(normal->getFollowedBy(), normal);
    EXPECT_EQ(numbered->getBasedOn(), normal);
    EXPECT_EQ(numbered->getFollowedBy(), numbered);
    // Style names match case-sensitively. A null out-pointer only asks whether the style exists.
    EXPECT_FALSE(doc.getStyle("normal", nullptr));
}

TEST(Styles, BuiltinStyleIsRedefinedOnceAndCaseVariantsAreRefused)
{
    LoadingDocument doc;
    PD_Style* h1 = nullptr;
    ASSERT_TRUE(doc.getStyle("Heading 1", &h1));
    const APIndex original = h1->getIndexAP();

    // A list that uses a built-in's name replaces that style's set index. The same PD_Style object
    // stays in place, so h1 sees the change and is now user-defined and used.
    const char* redefine[] = {"name", "Heading 1", "props", "font-size:20pt", nullptr};
    ASSERT_TRUE(doc.appendStyle(redefine));
    EXPECT_NE(h1->getIndexAP(), original);
    EXPECT_TRUE(h1->isUserDefined());
    EXPECT_TRUE(h1->isUsed());
    const APIndex redefined = h1->getIndexAP();

    // A second redefinition is accepted but does not change the index that the first one set.
    const char* again[] = {"name", "Heading 1", "props", "font-size:30pt", nullptr};
    EXPECT_TRUE(doc.appendStyle(again));
    EXPECT_EQ(h1->getIndexAP(), redefined);

    // A name that differs from an existing style only in case is refused. enumStyles(10) answering
    // false shows that there are still ten styles.
    const char* variant[] = {"name", "heading 1", nullptr};
    EXPECT_FALSE(doc.appendStyle(variant));
    EXPECT_FALSE(doc.getStyle("heading 1", nullptr));
    EXPECT_FALSE(doc.enumStyles(10, nullptr, nullptr));

    // Attribute names match in any case ("NAME"). Type "C" makes a character style, and "basedon"
    // resolves to the redefined Heading 1. Without a followedby attribute the follower is null.
    const char* own[] = {"NAME", "My Style", "type", "C", "basedon", "Heading 1", nullptr};
    ASSERT_TRUE(doc.appendStyle(own));
    PD_Style* mine = nullptr;
    ASSERT_TRUE(doc.getStyle("My Style", &mine));
    EXPECT_TRUE(mine->isUserDefined());
    EXPECT_TRUE(mine->isCharStyle());
    EXPECT_EQ(mine->getBasedOn(), h1);
    EXPECT_EQ(mine->getFollowedBy(), nullptr);
    const char* ownAgain[] = {"name", "My Style", "type", "P", nullptr};
    EXPECT_TRUE(doc.appendStyle(ownAgain));
    EXPECT_TRUE(mine->isCharStyle()); // the first definition wins

    // A list with no name is accepted but adds no style.
    const char* nameless[] = {"type", "P", nullptr};
    EXPECT_TRUE(doc.appendStyle(nameless));
    // Props text that ends in ';' is unreadable, so the whole style is refused.
    const char* badProps[] = {"name", "Bad", "props", "color:red;", nullptr};
    EXPECT_FALSE(doc.appendStyle(badProps));
    EXPECT_FALSE(doc.getStyle("Bad", nullptr));
    // Eleven styles remain: the ten built-ins plus My Style at index 10.
    EXPECT_FALSE(doc.enumStyles(11, nullptr, nullptr));
}

// PP_lookupProperty matches names in any case and returns the entry under its lower-case name,
// with its initial value and whether it inherits. An unknown name or a null name gives null.
TEST(Styles, PropertyTable)
{
    struct
    {
        const char* asked;
        const char* name;
        const char* initial;
        UT_Boolean inherit;
    } rows[] = {
        {"color", "color", "000000", UT_TRUE},
        {"FONT-SIZE", "font-size", "14pt", UT_TRUE},
        {"margin-top", "margin-top", "0in", UT_FALSE},
        {"tabstops", "tabstops", "", UT_FALSE},
        {"format", "format", "%*%d.", UT_TRUE},
        {"default-tab-interval", "default-tab-interval", "0.5in", UT_FALSE},
        {"Default-Tab-INTERVAL", "default-tab-interval", "0.5in", UT_FALSE},
    };
    for (const auto& r : rows)
    {
        const PP_Property* p = PP_lookupProperty(r.asked);
        ASSERT_NE(p, nullptr) << r.asked;
        EXPECT_STREQ(p->getName(), r.name);
        EXPECT_STREQ(p->getInitial(), r.initial);
        EXPECT_EQ(p->canInherit(), r.inherit) << r.asked;
    }
    EXPECT_EQ(PP_lookupProperty("font-colour"), nullptr);
    EXPECT_EQ(PP_lookupProperty(nullptr), nullptr);
}

// Property lookup starts at the span, then the block, then the section. With expand set, the
// span's and the block's styles are consulted too, and after that come Normal's values and the
// property's initial value. A property that does not inherit is read only from the first set
// given. So margin-top is "0in" when an empty span comes before a block holding 12pt. For example,
// "color" is ff0000 from the span; without the span's colour it is 00ff00 from the block; without
// either it is 0000ff from the section.
TEST(Styles, EvalPropertyThroughSetsStylesAndDefaults)
{
    LoadingDocument doc;
    const char* empty[] = {nullptr};
    Set none(empty);
    const char* h2List[] = {"style", "Heading 2", nullptr};
    Set spanH2(h2List);
    const char* blockList[] = {"props", "margin-top:12pt; color:00ff00", "style", "Heading 1",
                               nullptr};
    Set block(blockList);
    const char* sectionList[] = {"props", "color:0000ff; margin-left:2in", nullptr};
    Set section(sectionList);
    const char* spanList[] = {"props", "color:ff0000", nullptr};
    Set span(spanList);

    struct
    {
        const char* name;
        const PP_AttrProp* span;
        const PP_AttrProp* block;
        const PP_AttrProp* section;
        UT_Boolean expand;
        const char* expected;
    } cases[] = {
        {"font-size", &none.ap, &none.ap, &none.ap, UT_TRUE, "12pt"},     // "Normal"
        {"font-style", &spanH2.ap, nullptr, nullptr, UT_TRUE, "italic"}, // span's style
        {"font-style", &spanH2.ap, nullptr, nullptr, UT_FALSE, "normal"},
        {"margin-top", &none.ap, &block.ap, nullptr, UT_TRUE, "0in"}, // not inherited
        {"margin-top", nullptr, &block.ap, nullptr, UT_TRUE, "12pt"},
        {"FONT-FAMILY", nullptr, nullptr, nullptr, UT_TRUE, "Times New Roman"},
        {"font-family", &none.ap, &block.ap, nullptr, UT_TRUE, "Arial"}, // block's style
        {"font-family", &none.ap, &block.ap, nullptr, UT_FALSE, "Times New Roman"},
        {"color", &span.ap, &block.ap, &section.ap, UT_TRUE, "ff0000"},
        {"color", &none.ap, &block.ap, &section.ap, UT_TRUE, "00ff00"},
        {"color", &none.ap, &none.ap, &section.ap, UT_TRUE, "0000ff"},
        {"margin-left", &none.ap, nullptr, &section.ap, UT_TRUE, "0in"},
        {"margin-left", nullptr, nullptr, &section.ap, UT_TRUE, "2in"},
        {"margin-left", nullptr, &none.ap, &section.ap, UT_TRUE, "0in"},
        {"page-margin-top", nullptr, nullptr, nullptr, UT_TRUE, "1in"},
        {"font-colour", &span.ap, nullptr, nullptr, UT_TRUE, "<null>"},
        {"", &span.ap, nullptr, nullptr, UT_TRUE, "<null>"},
        {nullptr, &span.ap, nullptr, nullptr, UT_TRUE, "<null>"},
    };
    // The name is printed as "null" in the failure message, because some cases pass a null name.
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.name, c.span, c.block, c.section, &doc, c.expand), c.expected)
            << (c.name ? c.name : "null") << " expand " << int(c.expand);
}

// Normal's new set replaces the built-in one. font-size therefore falls back to the property's
// initial 14pt instead of Normal's 12pt, while font-family comes from the new set.
TEST(Styles, DefaultFontSizeWithoutNormalFontSize)
{
    LoadingDocument doc;
    const char* normal[] = {"name", "Normal", "props", "font-family:Arial", nullptr};
    ASSERT_TRUE(doc.appendStyle(normal));
    EXPECT_EQ(eval("font-size", nullptr, nullptr, nullptr, &doc), "14pt");
    EXPECT_EQ(eval("font-family", nullptr, nullptr, nullptr, &doc), "Arial");
}

// A lookup follows the basedon links through at most ten styles. Past that, or in a loop, or when
// a style is missing, it falls back to the default colour.
TEST(Styles, StyleChainsAreCutAfterTenStyles)
{
    LoadingDocument doc;
    // s1 based on s2 ... based on s11; only s11 sets a colour.
    for (int i = 1; i <= 11; ++i)
    {
        const std::string name = "s" + std::to_string(i);
        const std::string next = "s" + std::to_string(i + 1);
        // Each style is based on the next one, which has not been appended yet. s11 names s12,
        // which is never defined. appendStyle accepts both, so basedon names are resolved at
        // lookup time.
        const char* list[] = {"name", name.c_str(), "basedon", next.c_str(),
                              "props", i == 11 ? "color:111111" : "text-align:left", nullptr};
        ASSERT_TRUE(doc.appendStyle(list));
    }
    const char* s1[] = {"style", "s1", nullptr};
    // The chain from s1 runs s1, s2 … s11, which makes s11 the eleventh style, so its colour is
    // never reached.
    Set viaS1(s1); // s11 would be the eleventh style
    EXPECT_EQ(eval("color", &viaS1.ap, nullptr, nullptr, &doc), "000000");
    const char* s2[] = {"style", "s2", nullptr};
    Set viaS2(s2); // s11 is the tenth
    EXPECT_EQ(eval("color", &viaS2.ap, nullptr, nullptr, &doc), "111111");

    // A loop ends after ten styles and the lookup goes on to the defaults.
    const char* a[] = {"name", "loop a", "basedon", "loop b", "props", "text-align:left", nullptr};
    const char* b[] = {"name", "loop b", "basedon", "loop a", "props", "text-align:left", nullptr};
    // Each of the two styles is based on the other. The first is appended before its base exists.
    ASSERT_TRUE(doc.appendStyle(a));
    ASSERT_TRUE(doc.appendStyle(b));
    const char* loop[] = {"style", "loop a", nullptr};
    Set viaLoop(loop);
    EXPECT_EQ(eval("color", &viaLoop.ap, nullptr, nullptr, &doc), "000000");

    const char* missing[] = {"style", "no such style", nullptr};
    Set viaMissing(missing);
    EXPECT_EQ(eval("color", &viaMissing.ap, nullptr, nullptr, &doc), "000000");
}
