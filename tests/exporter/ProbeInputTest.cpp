// The JSON line the exporter hands the probe, and the test's time limit.

#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "crypto/Base64Codec.h"
#include "exporter/MaskSecrets.h"
#include "exporter/ProbeBudget.h"
#include "exporter/ProbeInput.h"

namespace {

using Json = nlohmann::json;
using VekExporter::BuildProbeInput;
using VekExporter::ModuleConfig;

std::string Decoded(const Json& value) {
    std::string decoded;
    VekLibrary::Crypto::Base64Codec::Decode(value.get<std::string>(), decoded);
    return decoded;
}

Json Input(const ModuleConfig& module, const std::string& target, long seconds) {
    const std::string line = BuildProbeInput(module, target, seconds);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line, ended by a line feed";
    return Json::parse(line);
}

ModuleConfig PasswordModule() {
    ModuleConfig module;
    module.name = "ssh_password";
    module.credentials.username = "monitor";
    module.credentials.password = "pa\"ss\\word";
    return module;
}

TEST(ExporterProbeInput, PasswordModuleWithEverySetting) {
    ModuleConfig module = PasswordModule();
    module.hostKeyFingerprints = {std::string(64, 'a'), "SHA256:" + std::string(43, 'b')};
    module.command = "uptime\n";
    module.maxOutputBytes = 4096;
    module.ipv6 = true;
    const Json input = Input(module, "qo-ssh://server.example:2222", 7);
    const Json& capabilities = input.at("Capabilities");
    EXPECT_EQ(capabilities.at("test.common.url"), "qo-ssh://server.example:2222");
    EXPECT_EQ(capabilities.at("test.common.use-ipv6"), true);
    EXPECT_EQ(capabilities.at("common.test.test-id"), "ssh_password");
    EXPECT_EQ(capabilities.at("common.test.max-step-time"), 7);
    EXPECT_EQ(capabilities.at("common.test.auth-username"), "monitor");
    EXPECT_EQ(capabilities.at("common.test.auth-password"), "pa\"ss\\word");
    EXPECT_EQ(capabilities.at("qo-ssh.test.host-key-fingerprints"),
              std::string(64, 'a') + ",SHA256:" + std::string(43, 'b'));
    EXPECT_EQ(Decoded(capabilities.at("common.test.send-data-bytes")), "uptime\n");
    EXPECT_EQ(capabilities.at("common.test.max-downloads-bytes"), 4096);
    EXPECT_FALSE(capabilities.contains("common.test.auth-private-key"));
    EXPECT_EQ(input.at("Settings").at("DataDirectory"), "/tmp/");
    EXPECT_EQ(input.at("Settings").at("MaxCommandLength"), 1000);
}

TEST(ExporterProbeInput, LeavesOutWhatTheModuleDoesNotSet) {
    const Json capabilities = Input(PasswordModule(), "127.0.0.1", 3).at("Capabilities");
    EXPECT_EQ(capabilities.at("test.common.use-ipv6"), false);
    for (const char* key : {"common.test.send-data-bytes", "common.test.max-downloads-bytes",
                            "qo-ssh.test.host-key-fingerprints", "common.test.auth-private-key"}) {
        EXPECT_FALSE(capabilities.contains(key)) << key;
    }
}

TEST(ExporterProbeInput, KeyModuleSendsTheKeyAndItsPassphraseAsPassword) {
    ModuleConfig module = PasswordModule();
    module.credentials.password.reset();
    module.credentials.privateKey =
        "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
        "-----END OPENSSH PRIVATE KEY-----\n";
    const Json withoutPassphrase = Input(module, "127.0.0.1", 5).at("Capabilities");
    EXPECT_EQ(Decoded(withoutPassphrase.at("common.test.auth-private-key")),
              *module.credentials.privateKey);
    EXPECT_FALSE(withoutPassphrase.contains("common.test.auth-password"));

    module.credentials.passphrase = "pass phrase";
    const Json withPassphrase = Input(module, "127.0.0.1", 5).at("Capabilities");
    EXPECT_EQ(withPassphrase.at("common.test.auth-password"), "pass phrase");
    EXPECT_EQ(Decoded(withPassphrase.at("common.test.auth-private-key")),
              *module.credentials.privateKey);
}

TEST(ExporterProbeInput, LongCommandsRaiseTheProbesLengthLimit) {
    ModuleConfig module = PasswordModule();
    module.command = std::string(5000, 'x') + "\n";
    const Json input = Input(module, "127.0.0.1", 5);
    EXPECT_EQ(input.at("Settings").at("MaxCommandLength"), 5001);
}

TEST(ExporterProbeInput, SecretsAreMaskedInLogLines) {
    ModuleConfig module = PasswordModule();
    module.credentials.passphrase = "PassPhrase";
    module.credentials.privateKey = "-----BEGIN X-----\nAAAAkeymaterial\n-----END X-----\n";
    const auto secrets = VekExporter::SecretsOf(module.credentials);
    for (const char* line : {"user MONITOR refused", "got pa\"ss\\word", "passphrase: passphrase",
                             "AAAAKEYMATERIAL"}) {
        EXPECT_EQ(VekExporter::MaskSecrets(line, secrets), ">>MASKED<<") << line;
    }
    EXPECT_EQ(VekExporter::MaskSecrets("Connection refused", secrets), "Connection refused");
    EXPECT_EQ(VekExporter::MaskSecrets(std::string(600, 'z'), secrets),
              std::string(500, 'z') + "...");
}

TEST(ExporterProbeBudget, TestTimeoutFromScrapeAndModule) {
    using VekExporter::ProbeTimeoutSeconds;
    using VekExporter::TestTimeoutSeconds;
    const struct {
        std::optional<double> scrape;
        std::optional<double> module;
        double spent;
        double test;
        long probe;
    } cases[] = {
        {10.0, std::nullopt, 0, 9.5, 9},          // scrape minus 0.5 s, rounded down
        {std::nullopt, std::nullopt, 0, 9.5, 9},  // Prometheus' default scrape timeout
        {10.0, 3.0, 0, 3.0, 3},                   // capped by the module
        {10.0, 2.5, 0, 2.5, 2},
        {2.0, 30.0, 0, 1.5, 1},
        {1.0, std::nullopt, 0, 1.0, 1},  // at least 1 s
        {0.3, std::nullopt, 0, 1.0, 1},
        {10.0, 0.2, 0, 1.0, 1},
        {10.0, std::nullopt, 4.0, 5.5, 5},  // time spent waiting for a slot counts
        {10.0, std::nullopt, 20.0, 1.0, 1},
    };
    for (const auto& c : cases) {
        const double test = TestTimeoutSeconds(c.scrape, c.module, c.spent);
        EXPECT_DOUBLE_EQ(test, c.test) << c.scrape.value_or(-1) << " " << c.module.value_or(-1);
        EXPECT_EQ(ProbeTimeoutSeconds(test), c.probe);
    }
}

TEST(ExporterProbeBudget, ScrapeTimeoutHeader) {
    using VekExporter::ParseScrapeTimeout;
    EXPECT_EQ(ParseScrapeTimeout("10"), 10.0);
    EXPECT_EQ(ParseScrapeTimeout("2.5"), 2.5);
    for (const char* bad : {"", "abc", "-1", "0", "10s", "nan", "inf"}) {
        EXPECT_FALSE(ParseScrapeTimeout(bad)) << bad;
    }
}

}  // namespace
