#pragma once

#include "platform/credentials.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orvane::test {

// Hands out profile identifiers that no other run uses and deletes their credentials afterwards. Wine's prefix
// keeps its credentials from one run to the next, and the tests may be run against a developer's own keyring:
// a fixed identifier would meet the credential an earlier, interrupted run left behind.
class CredentialsTest : public ::testing::Test {
protected:
    // Lower-case base-36 digits, like the identifiers of saved accounts.
    std::string newId()
    {
        static unsigned next = 0;
        std::string id = "orvanetest" + runTag() + "x" + base36(++next);
        track(id);
        return id;
    }

    // Deletes the credential of an identifier not made by newId at the end of the test.
    void track(const std::string& id) { m_ids.push_back(id); }

    void TearDown() override
    {
        for (const std::string& id : m_ids)
            EXPECT_EQ(platform::DeleteAccountCredential(id).text(), "") << id;
    }

private:
    static std::string base36(unsigned long long n)
    {
        std::string digits;
        do {
            digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36]);
            n /= 36;
        } while (n > 0);
        return digits;
    }

    static const std::string& runTag()
    {
        static const std::string tag = [] {
            std::random_device random;
            return base36((static_cast<unsigned long long>(random()) << 32) | random());
        }();
        return tag;
    }

    std::vector<std::string> m_ids;
};

} // namespace orvane::test
