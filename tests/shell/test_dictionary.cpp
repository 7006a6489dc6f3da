#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../common/heap_bytes.h"
#include "../common/temp_dir.h"
#include "xap_Dictionary.h"

namespace
{

typedef std::basic_string<UT_UCS2Char> Word;

Word ascii(const char* s)
{
    Word w;
    for (; *s; s++)
        w += static_cast<UT_UCS2Char>(static_cast<unsigned char>(*s));
    return w;
}

UT_Boolean add(XAP_Dictionary& d, const Word& w)
{
    return d.addWord(w.data(), static_cast<unsigned>(w.size()));
}

UT_Boolean has(const XAP_Dictionary& d, const Word& w)
{
    return d.isWord(w.data(), static_cast<unsigned>(w.size()));
}

// Saves a changed list and gives the bytes of its file.
std::string savedBytes(XAP_Dictionary& d, const std::string& path)
{
    EXPECT_TRUE(d.save());
    return readBinary(path);
}

TEST(Dictionary, CaseVariantIsRefusedYetFoundAndNeverSaved)
{
    TempDir tmp("dict-case");
    ASSERT_TRUE(tmp.ok());
    const std::string path = tmp.path("custom.dic");
    XAP_Dictionary d(path.c_str());
    EXPECT_FALSE(d.isDirty());
    EXPECT_TRUE(add(d, ascii("word")));
    EXPECT_TRUE(d.isDirty());
    EXPECT_FALSE(add(d, ascii("Word")));
    EXPECT_FALSE(add(d, ascii("word")));
    EXPECT_TRUE(has(d, ascii("word")));
    EXPECT_TRUE(has(d, ascii("Word")));
    EXPECT_FALSE(has(d, ascii("WORD")));
    EXPECT_EQ("word\r\n", savedBytes(d, path));
    EXPECT_EQ(nullptr, d.getShortName());
}

TEST(Dictionary, RightQuoteIsStoredAsApostrophe)
{
    TempDir tmp("dict-quote");
    ASSERT_TRUE(tmp.ok());
    const std::string path = tmp.path("custom.dic");
    XAP_Dictionary d(path.c_str());
    Word curly = ascii("don't");
    curly[3] = 0x2019;
    EXPECT_TRUE(add(d, curly));
    EXPECT_FALSE(has(d, curly));
    EXPECT_TRUE(has(d, ascii("don't")));
    EXPECT_EQ("don't\r\n", savedBytes(d, path));
}

TEST(Dictionary, WordsDifferingOnlyAboveTheLowByteShareAKey)
{
    XAP_Dictionary d("unused");
    const Word first = {0x0441, 'a'};    // Cyrillic es
    const Word second = {0x0541, 'a'};   // same low byte 0x41
    EXPECT_TRUE(add(d, first));
    EXPECT_FALSE(add(d, second));
    EXPECT_TRUE(has(d, first));
    EXPECT_TRUE(has(d, ascii("Aa")));   // the key is what is looked up
}

TEST(Dictionary, SavesInCaseInsensitiveOrderAsUtf8)
{
    TempDir tmp("dict-order");
    ASSERT_TRUE(tmp.ok());
    const std::string path = tmp.path("custom.dic");
    XAP_Dictionary d(path.c_str());
    add(d, ascii("beta"));
    add(d, ascii("Alpha"));
    add(d, Word{0x043A, 0x0456, 0x0442});   // кіт
    add(d, ascii("na\xEFve"));
    add(d, ascii("gamma"));
    // The order is that of the keys: the low bytes of \u043A\u0456\u0442 are ":VB".
    EXPECT_EQ("\xD0\xBA\xD1\x96\xD1\x82\r\nAlpha\r\nbeta\r\ngamma\r\nna\xC3\xAFve\r\n", savedBytes(d, path));
    EXPECT_FALSE(d.isDirty());
}

TEST(Dictionary, LoadsEveryLineEndAndSkipsEmptyLines)
{
    TempDir tmp("dict-ends");
    ASSERT_TRUE(tmp.ok());
    const std::string path = tmp.write("custom.dic", "\r\none\r\ntwo\nthree\rfour\n\n\r\r\nfive six\r\n\nlast");
    XAP_Dictionary d(path.c_str());
    ASSERT_TRUE(d.load());
    EXPECT_FALSE(d.isDirty());
    for (const char* w : {"one", "two", "three", "four", "five six", "last"})
        EXPECT_TRUE(has(d, ascii(w))) << w;
    EXPECT_FALSE(has(d, ascii("")));
    EXPECT_FALSE(has(d, ascii("five")));

    // Nothing changed: saving leaves the file alone.
    const std::string before = readBinary(path);
    EXPECT_TRUE(d.save());
    EXPECT_EQ(before, readBinary(path));

    add(d, ascii("zeta"));
    EXPECT_EQ("five six\r\nfour\r\nlast\r\none\r\nthree\r\ntwo\r\nzeta\r\n", savedBytes(d, path));
}

TEST(Dictionary, Utf8WordsLoadAsCharactersAndSaveAsTheSameBytes)
{
    TempDir tmp("dict-utf8");
    ASSERT_TRUE(tmp.ok());
    const std::string text = "na\xC3\xAFve\n\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2\n\xE2\x82\xAC" "uro\n"
                             "\xF0\x9F\x98\x80!\n";
    const std::string path = tmp.write("custom.dic", text);
    XAP_Dictionary d(path.c_str());
    ASSERT_TRUE(d.load());
    EXPECT_TRUE(has(d, Word{'n', 'a', 0xEF, 'v', 'e'}));
    EXPECT_TRUE(has(d, Word{0x041A, 0x0438, 0x0457, 0x0432}));
    EXPECT_TRUE(has(d, Word{0x20AC, 'u', 'r', 'o'}));
    EXPECT_TRUE(has(d, Word{0xD83D, 0xDE00, '!'}));

    add(d, ascii("x"));
    // Key order: the euro sign's low byte 0xAC counts as negative, the
    // Cyrillic word's key begins with 0x1A, the pair's with "=".  A
    // character beyond U+FFFF goes back as its four bytes, not as two
    // encoded halves.
    EXPECT_EQ("\xE2\x82\xAC" "uro\r\n\xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2\r\n\xF0\x9F\x98\x80!\r\nna\xC3\xAFve\r\nx\r\n",
              savedBytes(d, path));
}

// Only well-formed shortest forms decode; every other byte becomes U+FFFD
// and leaves the byte after it alone.
TEST(Dictionary, BytesThatAreNoSequenceBecomeReplacementCharacters)
{
    struct Case
    {
        const char* line;
        Word word;
    };
    const Case cases[] = {
        {"ab\xC3", {'a', 'b', 0xFFFD}},                     // lead at the end of the line
        {"\xE2\x82", {0xFFFD, 0xFFFD}},                      // three-byte lead cut short
        {"a\x80z", {'a', 0xFFFD, 'z'}},                      // stray follower
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},               // four bytes: a surrogate pair
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},                      // overlong "/"
        {"a\xE0\x80\x80", {'a', 0xFFFD, 0xFFFD, 0xFFFD}},     // overlong U+0000
        {"\xC3 b", {0xFFFD, ' ', 'b'}},                      // the blank is kept
        {"\xC3(", {0xFFFD, '('}},
    };
    TempDir tmp("dict-bytes");
    ASSERT_TRUE(tmp.ok());
    for (const Case& c : cases)
    {
        const std::string path = tmp.write("custom.dic", std::string(c.line) + "\n");
        XAP_Dictionary d(path.c_str());
        ASSERT_TRUE(d.load());
        EXPECT_TRUE(has(d, c.word)) << c.line;
    }
}

TEST(Dictionary, CaseVariantInTheMiddleOfAFileKeepsEveryLaterWord)
{
    TempDir tmp("dict-dup");
    ASSERT_TRUE(tmp.ok());
    const std::string path = tmp.write("custom.dic", "apple\nbanana\nApple\ncherry\ndate\n");
    XAP_Dictionary d(path.c_str());
    ASSERT_TRUE(d.load());
    EXPECT_TRUE(has(d, ascii("cherry")));
    EXPECT_TRUE(has(d, ascii("date")));
    add(d, ascii("elder"));
    EXPECT_EQ("apple\r\nbanana\r\ncherry\r\ndate\r\nelder\r\n", savedBytes(d, path));
}

// The list's table as it holds it.
struct PeekDictionary : XAP_Dictionary
{
    using XAP_Dictionary::XAP_Dictionary;
    int entries() const { return m_hashWords.getEntryCount(); }
};

// A file that repeats a word and a case variant of it on every line keeps
// one entry per different key, however many lines there are: refused
// words are not held.
TEST(Dictionary, RepeatedWordsCostNothing)
{
    TempDir tmp("dict-repeat");
    ASSERT_TRUE(tmp.ok());
    std::string text;
    for (int k = 0; k < 20000; k++)
        text += "a\nA\n";
    const std::string path = tmp.write("custom.dic", text + "b\n");
    PeekDictionary d(path.c_str());
    const size_t before = lekvano_test::heapBytesInUse();
    ASSERT_TRUE(d.load());
    EXPECT_EQ(3, d.entries());
    EXPECT_LE(lekvano_test::heapBytesInUse() - before, 64u * 1024);
    EXPECT_TRUE(has(d, ascii("A")));
    EXPECT_FALSE(add(d, ascii("A")));
    EXPECT_TRUE(add(d, ascii("c")));
    EXPECT_EQ(4, d.entries());
    EXPECT_EQ("a\r\nb\r\nc\r\n", savedBytes(d, path));
}

TEST(Dictionary, FilesThatCannotBeOpened)
{
    XAP_Dictionary missing("/nonexistent-dir/custom.dic");
    EXPECT_FALSE(missing.load());
    EXPECT_TRUE(missing.save());   // nothing to save
    add(missing, ascii("word"));
    EXPECT_FALSE(missing.save());
    EXPECT_TRUE(missing.isDirty());

    // A full disk: the file opens, but the words cannot be stored.
    XAP_Dictionary full("/dev/full");
    add(full, ascii("word"));
    EXPECT_FALSE(full.save());
    EXPECT_TRUE(full.isDirty());
}

TEST(Dictionary, LongWordRoundTrips)
{
    TempDir tmp("dict-long");
    ASSERT_TRUE(tmp.ok());
    const std::string path = tmp.path("custom.dic");
    Word longWord(3000, 0x0416);   // 6000 bytes of UTF-8
    {
        XAP_Dictionary d(path.c_str());
        add(d, longWord);
        ASSERT_TRUE(d.save());
    }
    EXPECT_EQ(6002u, readBinary(path).size());
    XAP_Dictionary back(path.c_str());
    ASSERT_TRUE(back.load());
    EXPECT_TRUE(has(back, longWord));
}

} // namespace
