// Test helper: a file checked by an XML parser other than our own (xmllint,
// from Debian's libxml2-utils, which the set-up script installs).
#ifndef LEKVANO_TESTS_COMMON_XML_CHECK_H
#define LEKVANO_TESTS_COMMON_XML_CHECK_H

#include <gtest/gtest.h>

#include <string>

#include "command_run.h"

// Fails the test, with xmllint's complaint, when the file is not well-formed
// XML.
inline void expectWellFormedXml(const std::string& path)
{
    const CommandRun r = runCommand("xmllint --noout --nonet '" + path + "' 2>&1");
    EXPECT_EQ(0, r.status) << path << " is not well-formed:\n" << r.output.substr(0, 2000);
}

#endif
