#include <gtest/gtest.h>

#include <string>

#include "xap_App.h"

TEST(BuildInfo, FixedStringsReadAsBuilt)
{
    EXPECT_STREQ(XAP_App::s_szBuild_ID, "");
    EXPECT_STREQ(XAP_App::s_szBuild_Version, "unnumbered");
    EXPECT_STREQ(XAP_App::s_szBuild_Options, "LicensedTrademarks:Off Debug:Off Gnome:Off");
    // Fixed, so that written files are the same from one build to the next;
    // a one-digit day keeps its two blanks.
    EXPECT_STREQ(XAP_App::s_szBuild_CompileTime, "18:14:42");
    EXPECT_STREQ(XAP_App::s_szBuild_CompileDate, "Feb  2 2001");
}

TEST(BuildInfo, TargetIsTheBuildFolderRelativeToTheSources)
{
    ASSERT_NE(XAP_App::s_szBuild_Target, nullptr);
    const std::string target = XAP_App::s_szBuild_Target;
    EXPECT_FALSE(target.empty());
    EXPECT_NE(target[0], '/') << target;
    EXPECT_EQ(target.find(":/"), std::string::npos) << target;
}
