// docs/PROPERTIES.md against the property table: every property it lists
// is a row of the table with the default and the inheritance it gives, and
// it lists every row.

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "../common/file_bytes.h"

#include "pp_Property.h"

namespace
{
// The table's rows, a fixed list of the system's properties.
const unsigned int kTableRows = 37;

// A property row of the list: | `name` | values | default | yes or no |,
// the default the first `...` of its column, or "empty".
const std::regex kRow(R"(^\| `([a-z-]+)` \|[^|]*\| (?:`([^`]*)`[^|]*|empty) \| (yes|no) \|$)");
} // namespace

TEST(PropertyList, ListsEveryRowOfTheTableAsItStands)
{
    const std::string text = readBinary(LEKVANO_FIXTURES "/../../docs/PROPERTIES.md");
    ASSERT_FALSE(text.empty());
    std::istringstream lines(text);
    std::set<std::string> listed;
    for (std::string line; std::getline(lines, line);)
    {
        std::smatch row;
        if (!std::regex_match(line, row, kRow))
            continue;
        const std::string name = row[1];
        EXPECT_TRUE(listed.insert(name).second) << name << " is listed twice";
        const PP_Property* prop = PP_lookupProperty(name.c_str());
        ASSERT_NE(nullptr, prop) << name << " is no row of the table";
        EXPECT_STREQ(row[2].str().c_str(), prop->getInitial()) << name;
        EXPECT_EQ(row[3] == "yes", prop->canInherit() != 0) << name;
    }
    EXPECT_EQ(kTableRows, listed.size());
}
