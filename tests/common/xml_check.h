// Test helper: a file checked by an XML parser other than our own (xmllint,
// from Debian's libxml2-utils, which the set-up script installs).
#ifndef LEKVANO_TESTS_COMMON_XML_CHECK_H
#define LEKVANO_TESTS_COMMON_XML_CHECK_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

// Fails the test, with xmllint's complaint, when the file is not well-formed
// XML.
inline void expectWellFormedXml(const std::string& path)
{
    const std::string command = "xmllint --noout --nonet '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe) << command;
    std::string complaint;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
        complaint.append(buf, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << path << " is not well-formed:\n" << complaint.substr(0, 2000);
}

#endif
