#include "ut_base64.h"
#include "ut_bytebuf.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

void fill(UT_ByteBuf& b, const std::string& s)
{
    b.truncate(0);
    b.append(reinterpret_cast<const UT_Byte*>(s.data()), static_cast<unsigned int>(s.size()));
}

std::string text(const UT_ByteBuf& b)
{
    const UT_Byte* p = b.getPointer(0);
    return p ? std::string(reinterpret_cast<const char*>(p), b.getLength()) : std::string();
}

// The result of a conversion into a buffer that held something before.
std::string convert(UT_Boolean (*fpConvert)(UT_ByteBuf*, const UT_ByteBuf*), const std::string& s)
{
    UT_ByteBuf src, dst;
    fill(src, s);
    fill(dst, "stale");
    EXPECT_TRUE(fpConvert(&dst, &src));
    return text(dst);
}

std::string encode(const std::string& s)
{
    return convert(UT_Base64Encode, s);
}

std::string decode(const std::string& s)
{
    return convert(UT_Base64Decode, s);
}

} // namespace

TEST(Base64, RoundTripsAsRfc4648)
{
    struct Case
    {
        std::string bytes, encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(encode(c.bytes), c.encoded);
        EXPECT_EQ(decode(c.encoded), c.bytes) << c.encoded;
    }

    std::string all;
    for (int i = 0; i < 256 * 3 + 1; ++i)
        all += static_cast<char>(i * 7);
    EXPECT_EQ(decode(encode(all)), all);
}

TEST(Base64, LenientDecoding)
{
    // Without its pad the last group leaves a zero byte.
    EXPECT_EQ(decode("Zm8"), std::string("fo\0", 3));
    EXPECT_EQ(decode("Zg"), std::string("f\0\0", 3));
    // A line break counts as a zero value and shifts the following bits.
    EXPECT_EQ(decode("Zm9v\nYmFy"), decode("Zm9vAYmFy"));
    EXPECT_EQ(decode("Zm9v\nYmFy").substr(0, 3), "foo");
    // At most two pads are recognised.
    EXPECT_EQ(decode("Zg=="), "f");
    EXPECT_EQ(decode("Z==="), "d");
}

TEST(Base64, PadsOnly)
{
    // Nothing before the buffer is looked at.
    EXPECT_EQ(decode("="), std::string(2, '\0'));
    EXPECT_EQ(decode("=="), std::string(1, '\0'));
    EXPECT_EQ(decode("A="), std::string(2, '\0'));
}
