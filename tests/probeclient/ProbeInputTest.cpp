// The probe's JSON input line, built from typed fields.

#include <functional>
#include <stdexcept>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crypto/Base64Codec.h"
#include "probeclient/ProbeInput.h"

namespace {

using Json = nlohmann::json;
using VekProbeClient::BuildProbeInputLine;
using VekProbeClient::ProbeInput;

std::string Decoded(const Json& value) {
    std::string decoded;
    VekLibrary::Crypto::Base64Codec::Decode(value.get<std::string>(), decoded);
    return decoded;
}

Json Line(const ProbeInput& input) {
    const std::string line = BuildProbeInputLine(input).GetText();
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line, ended by a line feed";
    return Json::parse(line);
}

ProbeInput Minimal() {
    ProbeInput input;
    input.url = "qo-ssh://[::1]:2222";
    input.username = "monitor";
    input.password = std::string("pa\"ss\\word\x01\n\xc3\xa9");
    return input;
}

TEST(ProbeInputTest, EveryFieldAndTheProbesDefaultsForTheRest) {
    ProbeInput input = Minimal();
    EXPECT_EQ(Line(input), Json::parse(R"({"Capabilities":{"test.common.url":"qo-ssh://[::1]:2222",
                  "test.common.use-ipv6":false,"common.test.max-step-time":1,
                  "common.test.auth-username":"monitor",
                  "common.test.auth-password":"pa\"ss\\word\u0001\né"},
                  "Settings":{"DataDirectory":"/tmp/"}})"));

    input.ipv6 = true;
    input.testId = "ssh_login";
    input.timeoutSeconds = 7;
    input.privateKey = std::string("-----BEGIN OPENSSH PRIVATE KEY-----\nAAAA\n-----END");
    input.hostKeys = {{}, {}};
    input.hostKeys[1].fill(0xab);
    input.command = "uptime";
    input.maxOutputBytes = 4096;
    const Json full = Line(input);
    const Json& capabilities = full.at("Capabilities");
    EXPECT_EQ(capabilities.at("test.common.use-ipv6"), true);
    EXPECT_EQ(capabilities.at("common.test.test-id"), "ssh_login");
    EXPECT_EQ(capabilities.at("common.test.max-step-time"), 7);
    EXPECT_EQ(Decoded(capabilities.at("common.test.auth-private-key")),
              input.privateKey->GetText());
    std::string abs;
    for (int pair = 0; pair < 32; ++pair) {
        abs += "ab";
    }
    EXPECT_EQ(capabilities.at("qo-ssh.test.host-key-fingerprints"),
              std::string(64, '0') + "," + abs);
    EXPECT_EQ(capabilities.at("common.test.max-downloads-bytes"), 4096);
    // The shell runs the text as a script: its last line gets its line feed.
    EXPECT_EQ(Decoded(capabilities.at("common.test.send-data-bytes")), "uptime\n");
    EXPECT_EQ(full.at("Settings").at("MaxCommandLength"), 1000);
}

TEST(ProbeInputTest, ALongCommandRaisesTheProbesLengthLimit) {
    ProbeInput input = Minimal();
    for (const std::string& command : {std::string(5000, 'x') + "\n", std::string(5000, 'x')}) {
        input.command = command;
        const Json line = Line(input);
        EXPECT_EQ(Decoded(line.at("Capabilities").at("common.test.send-data-bytes")),
                  std::string(5000, 'x') + "\n");
        EXPECT_EQ(line.at("Settings").at("MaxCommandLength"), 5001);
    }
}

TEST(ProbeInputTest, InvalidUtf8IsRefusedNamingTheField) {
    const std::string bad = "ok\xff";
    const std::vector<std::pair<std::function<void(ProbeInput&)>, std::string>> cases = {
        {[&](ProbeInput& input) { input.password = bad; }, "the password is not valid UTF-8"},
        {[&](ProbeInput& input) {
             input.privateKey = std::string("key");
             input.password = bad;
         },
         "the passphrase is not valid UTF-8"},
        {[&](ProbeInput& input) { input.privateKey = bad; }, "the private key is not valid UTF-8"},
        {[&](ProbeInput& input) { input.username = bad; }, "the user name is not valid UTF-8"},
        {[&](ProbeInput& input) { input.command = bad; }, "the command is not valid UTF-8"},
        {[&](ProbeInput& input) { input.url = bad; }, "the target is not valid UTF-8"},
    };
    for (const auto& [spoil, message] : cases) {
        ProbeInput input = Minimal();
        spoil(input);
        try {
            BuildProbeInputLine(input);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

}  // namespace
